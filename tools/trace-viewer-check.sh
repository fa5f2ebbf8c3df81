#!/usr/bin/env bash
# Opens a trace event file written by the tracing child program in a real
# viewer: speedscope's static web app (from the npm registry) in headless
# Chromium, served from this machine, and takes a screenshot of its timeline.
#
#   trace-viewer-check.sh <tracing child program> <work folder> [copy of the screenshot]
#
# Exits 77 (skipped) when Chromium, node or npm is missing or the package
# cannot be installed; 1 when the viewer does not show the trace.
set -uo pipefail
child=$(realpath -m "$1")
work=$(realpath -m "$2")
copy=${3:-}

skip() { echo "skipped: $*"; exit 77; }
for tool in chromium node npm; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done

rm -rf "$work"
mkdir -p "$work/npm" "$work/profile"
if ! (cd "$work/npm" && npm install --no-audit --no-fund --silent speedscope >"$work/npm.log" 2>&1); then
  skip "npm could not install speedscope (see $work/npm.log)"
fi
site=$work/npm/node_modules/speedscope/dist/release
[ -f "$site/index.html" ] || skip "the speedscope package has no dist/release/index.html"

ZEQKelTrace=TraceDemo ZEQKelTraceFile="$site/trace.json" "$child" threads >"$work/child.log" || {
  echo "the tracing child program failed"; exit 1; }

# A static file server on a free port of the loopback interface.
node -e '
const http = require("http"), fs = require("fs"), path = require("path");
const root = process.argv[1];
const types = {".html": "text/html", ".js": "text/javascript", ".css": "text/css",
               ".json": "application/json", ".wasm": "application/wasm", ".png": "image/png"};
const server = http.createServer((request, response) => {
  let name = decodeURIComponent(request.url.split("?")[0]);
  if (name === "/") name = "/index.html";
  const file = path.join(root, path.normalize(name));
  fs.readFile(file, (error, data) => {
    if (error) { response.writeHead(404); response.end(); return; }
    response.writeHead(200, {"Content-Type": types[path.extname(file)] || "application/octet-stream"});
    response.end(data);
  });
});
server.listen(0, "127.0.0.1", () => console.log(server.address().port));
' "$site" >"$work/port" &
server=$!
trap 'kill "$server" 2>/dev/null' EXIT
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(head -n1 "$work/port")
[ -n "$port" ] || { echo "the file server did not start"; exit 1; }

flags=(--headless --disable-gpu --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --user-data-dir="$work/profile"
       --window-size=1200,300 --hide-scrollbars --virtual-time-budget=15000)
[ "$(id -u)" = 0 ] && flags+=(--no-sandbox)
url="http://127.0.0.1:$port/index.html#profileURL=http://127.0.0.1:$port/trace.json"

# The page's text once loaded: the viewer names the profile and its threads.
chromium "${flags[@]}" --dump-dom "$url" >"$work/dom.html" 2>"$work/chromium.log"
chromium "${flags[@]}" --screenshot="$work/trace.png" "$url" >>"$work/chromium.log" 2>&1
[ -s "$work/trace.png" ] || { echo "no screenshot (see $work/chromium.log)"; exit 1; }
for expected in "zeqkel_child_tracing" "main" "solver"; do
  grep -q "$expected" "$work/dom.html" || { echo "the viewer does not show '$expected'"; exit 1; }
done
if grep -qi "something went wrong\|Unrecognized format" "$work/dom.html"; then
  echo "the viewer could not read the trace event file"; exit 1
fi
[ -n "$copy" ] && cp "$work/trace.png" "$copy"
echo "screenshot: $work/trace.png"
