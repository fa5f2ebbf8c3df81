#!/bin/sh
# Doxygen's input filter for the README: gives each section heading an anchor
# named readme-<the heading's GitHub-style name> ("## Interface (ABI) policy"
# gets readme-interface-abi-policy), so that the reference's main page can
# link to the sections.
#
#   tools/readme-anchors.sh README.md
exec awk '
  /^```/ { fenced = !fenced }
  !fenced && /^##+ / {
    title = $0
    sub(/^#+ +/, "", title)
    slug = tolower(title)
    gsub(/[^a-z0-9 -]/, "", slug)
    gsub(/ /, "-", slug)
    print $0 " {#readme-" slug "}"
    next
  }
  { print }' "$1"
