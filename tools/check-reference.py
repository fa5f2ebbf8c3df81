#!/usr/bin/env python3
"""Holds the API reference's coverage to the public headers.

Reads the headers as a compiler does (libclang, C++17, through ZEQKel.h and
ZEQKelVersion.h) and lists every name a consumer can call or name: the
free functions, variables, types and macros, and for every class its public
and protected members, those it inherits through public and protected bases
included. Then reads Doxygen's XML output of the reference and fails when a
name is missing from it: a class without its page, a member missing from its
class's page (where inherited members are listed as the class's own), a free
name missing from its file or namespace.

    tools/check-reference.py <doxygen xml dir> <include dir>...

Needs the Python bindings of libclang (Debian: python3-clang-14).
"""
import re
import sys
import xml.etree.ElementTree as ET
from collections import defaultdict
from pathlib import Path

try:
    import clang.cindex as ci
except ImportError:  # an interpreter beside the system's, without its packages
    sys.path.append("/usr/lib/python3/dist-packages")
    import clang.cindex as ci

K = ci.CursorKind
MEMBER_KINDS = {
    K.CXX_METHOD, K.FIELD_DECL, K.VAR_DECL, K.TYPEDEF_DECL, K.TYPE_ALIAS_DECL,
    K.ENUM_DECL, K.FUNCTION_TEMPLATE, K.CONVERSION_FUNCTION, K.CONSTRUCTOR,
    K.DESTRUCTOR, K.ENUM_CONSTANT_DECL, K.TYPE_ALIAS_TEMPLATE_DECL,
}
CLASS_KINDS = {
    K.CLASS_DECL, K.STRUCT_DECL, K.UNION_DECL, K.CLASS_TEMPLATE,
    K.CLASS_TEMPLATE_PARTIAL_SPECIALIZATION,
}
FREE_KINDS = {
    K.FUNCTION_DECL, K.FUNCTION_TEMPLATE, K.VAR_DECL, K.TYPEDEF_DECL,
    K.TYPE_ALIAS_DECL, K.ENUM_DECL, K.TYPE_ALIAS_TEMPLATE_DECL,
}
VISIBLE = {ci.AccessSpecifier.PUBLIC, ci.AccessSpecifier.PROTECTED}


def squeeze(name):
    """A C++ name without spaces, as both sides can agree on it."""
    return re.sub(r"\s+", "", name)


def template_name(name):
    """The name of a class template without its arguments."""
    return name.split("<", 1)[0]


def normalise(name):
    """A member's name as both sides can agree on it: operators without
    spaces, every conversion operator alike, no template arguments."""
    name = name.strip()
    if re.match(r"operator\s*(new|delete)\b", name):
        return squeeze(name)
    if re.match(r"operator\s+[A-Za-z_]", name):
        return "operator conversion"
    if name.startswith("operator"):
        return squeeze(name)
    return template_name(name)


def member_name(cursor):
    if cursor.kind == K.CONVERSION_FUNCTION:
        return "operator conversion"
    return normalise(cursor.spelling)


def deleted(cursor):
    """A function declared `= delete`, which no caller can call."""
    tokens = [t.spelling for t in cursor.get_tokens()]
    return any(a == "=" and b == "delete" for a, b in zip(tokens, tokens[1:]))


def base_definition(base):
    """The class (or class template) definition a base specifier names."""
    candidates = [base.referenced] + [c.referenced for c in base.get_children()
                                      if c.kind in (K.TEMPLATE_REF, K.TYPE_REF)]
    for candidate in candidates:
        if candidate is None:
            continue
        for declaration in (ci.conf.lib.clang_getSpecializedCursorTemplate(candidate), candidate):
            if declaration is not None and declaration.get_definition() is not None:
                return declaration.get_definition()
    return None


class Headers:
    """What the public headers declare, as a consumer's compiler sees it."""

    def __init__(self, include_dirs):
        self.dirs = [str(Path(d).resolve()) for d in include_dirs]
        self.classes = {}  # qualified name -> class definition cursor
        self.free = set()  # (scope, name) of free names
        self.macros = set()
        source = "#include \"ZEQKel.h\"\n#include \"ZEQKelVersion.h\"\n"
        args = ["-x", "c++", "-std=c++17"] + ["-I" + d for d in self.dirs]
        unit = ci.Index.create().parse(
            "reference_check.cpp", args=args, unsaved_files=[("reference_check.cpp", source)],
            options=ci.TranslationUnit.PARSE_DETAILED_PROCESSING_RECORD | ci.TranslationUnit.PARSE_SKIP_FUNCTION_BODIES)
        errors = [d for d in unit.diagnostics if d.severity >= ci.Diagnostic.Error]
        if errors:
            sys.exit("the headers do not parse:\n" + "\n".join(str(d) for d in errors))
        self.walk(unit.cursor, "")

    def public(self, cursor):
        return cursor.location.file is not None and any(
            str(Path(cursor.location.file.name).resolve()).startswith(d + "/") for d in self.dirs)

    def walk(self, cursor, scope):
        for child in cursor.get_children():
            if not self.public(child):
                continue
            if child.kind == K.MACRO_DEFINITION:
                # Include guards are no interface, and neither is the export
                # marker's generated half (CMake's own macros behind
                # ZEQKEL_EXPORT), which the reference leaves out.
                generated = child.location.file.name.endswith("Generated.h")
                if not re.fullmatch(r"ZEQKEL(_\w+)?_H", child.spelling) and not generated:
                    self.macros.add(child.spelling)
            elif child.kind == K.NAMESPACE:
                if child.spelling:  # an unnamed namespace is the header's own
                    self.walk(child, scope + child.spelling + "::")
            elif child.kind in CLASS_KINDS or (child.kind == K.CLASS_DECL and child.is_definition()):
                self.add_class(child, scope)
            elif child.kind in FREE_KINDS or child.kind == K.ENUM_DECL:
                if child.spelling:
                    self.free.add((scope, child.spelling))
                if child.kind == K.ENUM_DECL:
                    for value in child.get_children():
                        self.free.add((scope, value.spelling))

    def add_class(self, cursor, scope):
        if not cursor.is_definition() or not cursor.spelling:
            return
        name = scope + squeeze(cursor.displayname if cursor.kind != K.CLASS_TEMPLATE else cursor.spelling)
        self.classes[name] = cursor
        for child in cursor.get_children():
            if child.kind in CLASS_KINDS and child.access_specifier in VISIBLE:
                self.add_class(child, name + "::")

    def own_members(self, cursor, inherited):
        names = set()
        for child in cursor.get_children():
            if child.kind == K.FRIEND_DECL:
                for friend in child.get_children():
                    # A friend of the library's internal namespace is named
                    # for the library's own files, not for its users.
                    internal = friend.semantic_parent is not None and friend.semantic_parent.spelling == "detail"
                    if friend.kind in (K.FUNCTION_DECL, K.FUNCTION_TEMPLATE) and not inherited and not internal:
                        names.add(member_name(friend))
            elif child.access_specifier not in VISIBLE or not child.spelling or deleted(child):
                continue
            elif child.kind in CLASS_KINDS or child.kind == K.ENUM_DECL:
                # Nested types and enumerations are on their own class's page,
                # which a derived class's page links to; the derived page
                # lists the members it inherits.
                if not inherited:
                    names.add(member_name(child))
                    if child.kind == K.ENUM_DECL:
                        names.update(value.spelling for value in child.get_children())
            elif child.kind in MEMBER_KINDS:
                if inherited and (child.kind in (K.CONSTRUCTOR, K.DESTRUCTOR) or child.spelling == "operator="):
                    continue  # not inherited, or hidden by the class's own
                names.add(member_name(child))
        return names

    def members(self, cursor, inherited=False):
        """Own visible members, and those of visible bases."""
        names = self.own_members(cursor, inherited)
        for child in cursor.get_children():
            if child.kind == K.CXX_BASE_SPECIFIER and child.access_specifier in VISIBLE:
                definition = base_definition(child)
                if definition is not None and self.public(definition):
                    names |= self.members(definition, inherited=True)
        return names


class Reference:
    """What Doxygen's XML output shows."""

    def __init__(self, xml_dir):
        self.classes = defaultdict(set)  # compound name -> member names on its page
        self.free = set()
        self.macros = set()
        for path in Path(xml_dir).glob("*.xml"):
            if path.name in ("index.xml", "Doxyfile.xml"):
                continue
            for compound in ET.parse(path).getroot().iter("compounddef"):
                kind = compound.get("kind")
                name = squeeze(compound.findtext("compoundname"))
                members = [(m.get("kind"), m.findtext("name").strip()) for m in compound.iter("memberdef")]
                members += [("enumvalue", v.findtext("name").strip()) for v in compound.iter("enumvalue")]
                if kind in ("class", "struct", "union"):
                    page = self.classes[name]
                    for member_kind, member in members:
                        page.add(normalise(member))
                    for inner in compound.iter("innerclass"):
                        page.add(inner.text.split("::")[-1].split("<")[0])
                elif kind in ("file", "namespace"):
                    scope = "" if kind == "file" else name + "::"
                    for member_kind, member in members:
                        if member_kind == "define":
                            self.macros.add(member)
                        else:
                            self.free.add((scope, member))


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    headers = Headers(sys.argv[2:])
    reference = Reference(sys.argv[1])
    missing = []
    by_template = defaultdict(set)
    for name, pages in reference.classes.items():
        by_template[template_name(name)] |= pages
    for name, cursor in sorted(headers.classes.items()):
        expected = headers.members(cursor)
        if name in reference.classes:
            shown = reference.classes[name]
        elif template_name(name) in by_template and "<" in name:
            shown = by_template[template_name(name)]  # a specialisation, named as Doxygen writes it
        else:
            missing.append(f"class {name}: no page")
            continue
        for member in sorted(expected - shown):
            missing.append(f"{name}::{member}")
    for scope, name in sorted(headers.free - reference.free):
        missing.append(f"{scope}{name}")
    for name in sorted(headers.macros - reference.macros):
        missing.append(f"macro {name}")
    count = len(headers.classes) + len(headers.free) + len(headers.macros) + sum(
        len(headers.members(c)) for c in headers.classes.values())
    if missing:
        print(f"{len(missing)} public names of the headers are missing from the reference:")
        print("\n".join("  " + m for m in missing))
        return 1
    print(f"the reference shows all {count} public names of the headers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
