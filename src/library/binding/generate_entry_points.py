#!/usr/bin/env python3
"""Turns entry_points.table into the binding's mechanical parts.

  generate_entry_points.py TABLE [--cpp FILE] [--cs FILE] [--names FILE]

--cpp    the C++ wrappers, each followed by the compile-time check of its argument bytes
--header their declarations, for the library's own tests
--cs     the host module's DllImport declarations (class KivNative)
--names  the exported names, one a line, the registrars included
"""
import argparse
import os
import re
import sys

PREFIX = "CSharp_kivUtilities_"
REGISTRARS = [
    "SWIGRegisterExceptionCallbacks_KIVUtilities",
    "SWIGRegisterExceptionArgumentCallbacks_KIVUtilities",
    "SWIGRegisterStringCallback_KIVUtilities",
    "SWIGRegisterWStringCallback_KIVUtilities",
]

# kind: (C++ parameter type, C# type, C++ result type)
NUMBERS = {
    "bool": ("unsigned int", "bool", "unsigned int"),
    "i8": ("int8_t", "sbyte", "int8_t"),
    "u8": ("uint8_t", "byte", "uint8_t"),
    "i16": ("int16_t", "short", "int16_t"),
    "u16": ("uint16_t", "ushort", "uint16_t"),
    "i32": ("int32_t", "int", "int32_t"),
    "u32": ("uint32_t", "uint", "uint32_t"),
    "i64": ("int64_t", "long", "int64_t"),
    "u64": ("uint64_t", "ulong", "uint64_t"),
    "f32": ("float", "float", "float"),
    "f64": ("double", "double", "double"),
}


class TableError(Exception):
    pass


def parse(path):
    types, entries = {}, []
    with open(path, encoding="utf-8") as table:
        for number, raw in enumerate(table, 1):
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            where = "%s:%d" % (path, number)
            match = re.fullmatch(r"type (\w+) = (.+)", line)
            if match:
                types[match.group(1)] = match.group(2).strip()
                continue
            fields = [f.strip() for f in line.split("|")]
            if len(fields) != 5:
                raise TableError("%s: expected 5 fields, found %d" % (where, len(fields)))
            name, size, result, arguments, call = fields
            if not size.isdigit():
                raise TableError("%s: the argument bytes must be a number" % where)
            if result not in NUMBERS and result not in ("void", "str", "ptr"):
                raise TableError("%s: unknown result kind %r" % (where, result))
            args = []
            for argument in filter(None, (a.strip() for a in arguments.split(","))):
                kind, _, arg_name = argument.partition(" ")
                base, _, alias = kind.partition(":")
                if base in NUMBERS or base == "str":
                    if alias:
                        raise TableError("%s: %s takes no type" % (where, base))
                elif base in ("self", "ptr", "cref", "val"):
                    if alias not in types:
                        raise TableError("%s: unknown type %r" % (where, alias))
                elif base != "fn":
                    raise TableError("%s: unknown argument kind %r" % (where, kind))
                args.append((base, alias, arg_name.strip()))
            entries.append({"name": name, "bytes": int(size), "result": result, "args": args, "call": call})
    names = [e["name"] for e in entries]
    duplicates = sorted({n for n in names if names.count(n) > 1})
    if duplicates:
        raise TableError("entry points listed twice: " + ", ".join(duplicates))
    return types, entries


def null_message(base, type_name):
    if base == "str":
        return "null string"
    if base == "cref":
        return type_name + " const & type is null"
    return "Attempt to dereference null " + type_name


TYPES_NS = "kivUtilities::binding::types::"


def cpp_signature(entry):
    """The C++ result type, export name and parameter list of an entry point."""
    params = []
    for base, alias, name in entry["args"]:
        if base == "bool":
            params.append("unsigned int arg_" + name)
        elif base in NUMBERS:
            params.append("%s %s" % (NUMBERS[base][0], name))
        elif base == "str":
            params.append("const char* arg_" + name)
        elif base in ("self", "ptr"):
            params.append("%s%s* %s" % (TYPES_NS, alias, name))
        elif base == "fn":
            params.append("%s %s" % (alias, name))
        else:
            params.append("const %s%s* arg_%s" % (TYPES_NS, alias, name))
    result = entry["result"]
    returns = {"void": "void", "str": "void*", "ptr": "void*"}.get(result) or NUMBERS[result][2]
    return returns, PREFIX + entry["name"], ", ".join(params) or "void"


def cpp_entry(entry, types):
    checks, locals_ = [], []
    for base, alias, name in entry["args"]:
        if base == "bool":
            locals_.append("const bool %s = arg_%s != 0;" % (name, name))
        elif base == "str":
            checks.append(("arg_" + name, null_message(base, None)))
            locals_.append("const std::string %s(arg_%s);" % (name, name))
        elif base == "cref":
            checks.append(("arg_" + name, null_message(base, types[alias])))
            locals_.append("const %s& %s = *arg_%s;" % (alias, name, name))
        elif base == "val":
            checks.append(("arg_" + name, null_message(base, types[alias])))
            locals_.append("const %s %s(*arg_%s);" % (alias, name, name))
    result = entry["result"]
    returns, export, params = cpp_signature(entry)
    default = {"void": "", "str": " nullptr", "ptr": " nullptr"}.get(result, " 0")
    call = entry["call"]
    if result == "void":
        body = call + ";"
    elif result == "bool":
        body = "return (%s) ? 1u : 0u;" % call
    elif result == "str":
        body = "return stringToHost(%s);" % call
    elif result == "ptr":
        body = "return const_cast<void*>(static_cast<const void*>(%s));" % call
    else:
        body = "return static_cast<%s>(%s);" % (returns, call)
    out = ['extern "C" KIV_API %s KIV_BINDING_CALL %s(%s) {' % (returns, export, params)]
    out.append("    try {")
    for variable, message in checks:
        out.append("        if (!%s) {" % variable)
        out.append('            raiseArgumentNull("%s");' % message)
        out.append("            return%s;" % default)
        out.append("        }")
    out += ["        " + l for l in locals_]
    out.append("        " + body)
    out.append("    } catch (...) {")
    out.append('        raiseCurrentException("%s");' % export)
    out.append("    }")
    if result != "void":
        out.append("    return%s;" % default)
    out.append("}")
    out.append('static_assert(argumentBytes(&%s) == %d, "%s takes %d argument bytes");'
               % (export, entry["bytes"], export, entry["bytes"]))
    return "\n".join(out)


def write_header(path, types, entries):
    out = [
        "// Generated by generate_entry_points.py from entry_points.table; do not edit.",
        "#pragma once",
        "",
        '#include "binding/entry_point_support.h"',
        "",
        "namespace kivUtilities {",
        "namespace binding {",
        "namespace types {",
    ]
    out += ["using %s = %s;" % (alias, cpp) for alias, cpp in types.items()]
    out += ["}  // namespace types", "}  // namespace binding", "}  // namespace kivUtilities", "", 'extern "C" {']
    out += ["KIV_API %s KIV_BINDING_CALL %s(%s);" % cpp_signature(e) for e in entries]
    out += ['}  // extern "C"', ""]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


def write_cpp(path, header, types, entries):
    out = [
        "// Generated by generate_entry_points.py from entry_points.table; do not edit.",
        '#include "%s"' % header,
        "",
        "using namespace kivUtilities::binding;",
        "using namespace kivUtilities::binding::types;",
        "",
    ]
    out += [cpp_entry(e, types) + "\n" for e in entries]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


def cs_type(base):
    if base in NUMBERS:
        return NUMBERS[base][1]
    return "string" if base == "str" else "IntPtr"


def write_cs(path, entries):
    out = [
        "// Generated by generate_entry_points.py from entry_points.table; do not edit.",
        "using System;",
        "using System.Runtime.InteropServices;",
        "",
        "namespace KivUtilities.Native {",
        "",
        "public static class KivNative {",
        '    public const string Library = "kivUtilities";',
    ]
    for e in entries:
        result = {"void": "void", "str": "string", "ptr": "IntPtr"}.get(e["result"]) or NUMBERS[e["result"]][1]
        params = ", ".join("%s %s" % (cs_type(b), "@" + n) for b, _, n in e["args"])
        out.append('    [DllImport(Library, EntryPoint = "%s%s")]' % (PREFIX, e["name"]))
        out.append("    public static extern %s %s(%s);" % (result, e["name"], params))
    out += ["}", "", "}  // namespace KivUtilities.Native", ""]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("table")
    parser.add_argument("--cpp")
    parser.add_argument("--header")
    parser.add_argument("--cs")
    parser.add_argument("--names")
    options = parser.parse_args()
    try:
        types, entries = parse(options.table)
    except (TableError, OSError) as error:
        print("generate_entry_points.py: %s" % error, file=sys.stderr)
        return 1
    if options.header:
        write_header(options.header, types, entries)
    if options.cpp:
        if not options.header:
            parser.error("--cpp needs --header")
        write_cpp(options.cpp, os.path.basename(options.header), types, entries)
    if options.cs:
        write_cs(options.cs, entries)
    if options.names:
        with open(options.names, "w", encoding="utf-8") as f:
            f.write("\n".join(REGISTRARS + [PREFIX + e["name"] for e in entries]) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
