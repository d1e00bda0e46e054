#!/usr/bin/python3
"""Generates SCPI command methods from a command table (tab-separated text, see the table's own header).

One row is one method of a connection class. The generator writes
  --decl       the member declarations, included inside the class body,
  --defs       the member definitions, compiled as a source of the class's library,
  --roundtrip  (optional) a list of set-then-query cases for a simulator round-trip test.

It refuses a table whose printf conversions do not match the row's arguments, an unknown argument or reply
type, a duplicate method and a round-trip check that names no generated query, so that a table mistake stops
the build instead of reaching an instrument.

The same generator serves every instrument family: the class, the headers and the look-up functions of the
family's argument tables are options.
"""

import argparse
import os
import re
import sys

# Input argument types: C++ parameter type.
ARG_TYPES = {
    "idx": "int",
    "elem": "int",
    "int": "int",
    "i8": "std::int8_t",
    "u8": "std::uint8_t",
    "onoff": "std::int8_t",
    "bit": "std::uint8_t",
    "f32": "float",
    "f64": "double",
    "dint": "double",
    "vrange": "float",
    "crange": "float",
}
ENUM_RE = re.compile(r"^enum(\d+)$")

# Reply forms: list of out parameter types.
REPLY_OUTS = {
    "bool": ["bool"],
    "int8": ["std::uint8_t"],
    "uint32": ["std::uint32_t"],
    "float": ["float"],
    "double": ["double"],
    "int32": ["int"],
    "onoff": ["std::uint8_t"],
    "int2": ["int", "int"],
    "int2!": ["int", "int"],
    "double2!": ["double", "double"],
    "texts": ["std::vector<std::string>"],
    "floats": ["std::vector<float>"],
}

# Argument names become C++ parameter names.
CXX_KEYWORDS = {"class", "default", "delete", "new", "operator", "private", "public", "register", "signed",
                "struct", "switch", "template", "this", "typename", "union", "unsigned", "virtual", "volatile",
                "int", "float", "double", "char", "bool", "auto", "case", "const", "enum", "for", "if", "do",
                "while", "return", "static", "long", "short", "void", "namespace", "using", "command", "reply", "result",
                "fields", "values"}
NAME_RE = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")

CONVERSION_RE = re.compile(r"%(?:%|[-+ #0]*\d*(?:\.\d+)?(?:l|h|hh)?([dsfuxX]))")


class TableError(Exception):
    pass


class Row:
    def __init__(self, line_no, fields):
        self.line_no = line_no
        self.method, command, args, self.reply, sample, check = fields
        forms = [f.strip() for f in command.split(" | ")]
        if len(forms) > 2:
            raise TableError(f"{line_no}: more than two command forms")
        self.plain = forms[0]
        self.indexed = forms[1] if len(forms) == 2 else None
        self.args = []
        if args != "-":
            for spec in args.split():
                kind, _, name = spec.partition(":")
                if not name:
                    raise TableError(f"{line_no}: argument '{spec}' has no name")
                if not NAME_RE.match(name) or name in CXX_KEYWORDS or name.startswith(("before", "out")):
                    raise TableError(f"{line_no}: '{name}' cannot name an argument")
                if kind not in ARG_TYPES and not ENUM_RE.match(kind):
                    raise TableError(f"{line_no}: unknown argument type '{kind}'")
                self.args.append((kind, name))
        if self.reply != "-" and self.reply not in REPLY_OUTS and not ENUM_RE.match(self.reply):
            raise TableError(f"{line_no}: unknown reply form '{self.reply}'")
        if self.reply != "-" and any(n in ("value", "value1", "value2") for _, n in self.args):
            raise TableError(f"{line_no}: a query's arguments cannot be named like its outputs")
        self.sample = None if sample == "-" else sample.split()
        self.check = None
        if check != "-":
            head, sep, expected = check.partition(";")
            if not sep:
                raise TableError(f"{line_no}: check '{check}' has no ';' before the expected outputs")
            words = head.split()
            self.check = (words[0], words[1:], expected.split())
        if (self.sample is None) != (self.check is None):
            raise TableError(f"{line_no}: sample and check go together")
        self.validate()

    @property
    def is_query(self):
        return self.reply != "-"

    def index_arg(self):
        idx = [a for a in self.args if a[0] == "idx"]
        if len(idx) > 1:
            raise TableError(f"{self.line_no}: more than one idx argument")
        return idx[0] if idx else None

    def value_args(self):
        return [a for a in self.args if a[0] != "idx"]

    def validate(self):
        idx = self.index_arg()
        if (idx is None) != (self.indexed is None):
            raise TableError(f"{self.line_no}: an idx argument needs exactly two command forms")
        values = self.value_args()
        plain_conv = conversions(self.plain)
        if len(plain_conv) != len(values):
            raise TableError(f"{self.line_no}: '{self.plain}' has {len(plain_conv)} conversions for "
                             f"{len(values)} arguments")
        for conv, (kind, name) in zip(plain_conv, values):
            want = "s" if (ENUM_RE.match(kind) or kind in ("onoff", "vrange", "crange")) else (
                "f" if kind in ("f32", "f64") else "d")
            if conv != want:
                raise TableError(f"{self.line_no}: argument {name} ({kind}) meets %{conv} in '{self.plain}'")
        if self.indexed is not None:
            conv = conversions(self.indexed)
            if not conv or conv[0] != "d" or conv[1:] != plain_conv:
                raise TableError(f"{self.line_no}: '{self.indexed}' must be '{self.plain}' with a leading %d")
        if self.sample is not None and len(self.sample) != len(self.args):
            raise TableError(f"{self.line_no}: sample has {len(self.sample)} values for {len(self.args)} arguments")


def conversions(template):
    return [c for c in CONVERSION_RE.findall(template) if c]


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def read_table(path):
    rows = []
    seen = set()
    with open(path, encoding="utf-8") as f:
        for line_no, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) != 6:
                raise TableError(f"{line_no}: {len(fields)} columns, 6 expected")
            row = Row(line_no, fields)
            if row.method in seen:
                raise TableError(f"{line_no}: method {row.method} listed twice")
            seen.add(row.method)
            rows.append(row)
    return rows


def parameters(row):
    params = [f"{arg_type(kind)} {name}" for kind, name in row.args]
    if row.is_query:
        outs = reply_outs(row.reply)
        names = out_names(len(outs))
        params += [f"{t}& {n}" for t, n in zip(outs, names)]
    return ", ".join(params)


def arg_type(kind):
    return "int" if ENUM_RE.match(kind) else ARG_TYPES[kind]


def reply_outs(reply):
    return ["int"] if ENUM_RE.match(reply) else REPLY_OUTS[reply]


def out_names(n):
    return ["value"] if n == 1 else [f"value{i + 1}" for i in range(n)]


class Emitter:
    def __init__(self, opts):
        self.opts = opts

    def declaration(self, row):
        return f"int {row.method}({parameters(row)});"

    def definition(self, row):
        o = self.opts
        body = []
        format_args = []
        for kind, name in row.value_args():
            m = ENUM_RE.match(kind)
            if m:
                body.append(f"    std::string {name}Text;")
                body.append(f"    {o.enum_text}({m.group(1)}, {name}, {name}Text); // no row: empty parameter")
                format_args.append(f"{name}Text.c_str()")
            elif kind == "onoff":
                format_args.append(f'{name} > 0 ? "ON" : "OFF"')
            elif kind == "bit":
                format_args.append(f"{name} != 0 ? 1 : 0")
            elif kind in ("i8", "u8"):
                format_args.append(f"static_cast<int>({name})")
            elif kind == "elem":
                format_args.append(f"{name} + 1")
            elif kind == "f32":
                format_args.append(f"static_cast<double>({name})")
            elif kind == "dint":
                format_args.append(f"{o.helpers}::CutToInt({name})")
            elif kind in ("vrange", "crange"):
                fn = "FormatVoltageRange" if kind == "vrange" else "FormatCurrentRange"
                body.append(f"    std::string {name}Text;")
                body.append(f"    {fn}({name}, {name}Text);")
                format_args.append(f"{name}Text.c_str()")
            else:
                format_args.append(name)
        tail = "".join(", " + a for a in format_args)
        idx = row.index_arg()
        if idx is None:
            body.append(f"    const std::string command = StringFormatA({c_string(row.plain)}{tail});")
        else:
            body.append(f"    const std::string command = {idx[1]} == -1")
            body.append(f"        ? StringFormatA({c_string(row.plain)}{tail})")
            body.append(f"        : StringFormatA({c_string(row.indexed)}, {idx[1]} + 1{tail});")
        body += self.exchange(row)
        return f"int {o.class_name}::{row.method}({parameters(row)})\n{{\n" + "\n".join(body) + "\n}\n"

    def exchange(self, row):
        o = self.opts
        r = row.reply
        if r == "-":
            return ["    std::string reply;", "    return SendCmdAndGetResStr(command, reply, false);"]
        direct = {"bool": "QueryBool", "int8": "QueryInt", "uint32": "QueryUInt", "float": "QueryFloat",
                  "double": "QueryDouble"}
        if r in direct:
            return [f"    return {direct[r]}(value, command);"]
        lines = ["    std::string reply;", "    const int result = SendCmdAndGetResStr(command, reply, true);",
                 "    if (result != 0)", "        return result;"]
        m = ENUM_RE.match(r)
        if m:
            lines.append(f"    {o.enum_lookup}(reply, {m.group(1)}, value); // no row: value unchanged")
        elif r == "int32":
            lines.append(f"    value = {o.helpers}::LeadingInt(reply);")
        elif r == "onoff":
            lines.append("    ParseOnOff(reply, value); // neither keyword: value unchanged")
        elif r in ("int2", "int2!", "double2!"):
            read = f"{o.helpers}::LeadingInt" if r != "double2!" else f"{o.helpers}::LeadingDouble"
            short = "return 10;" if r.endswith("!") else "return 0;"
            lines += ["    std::vector<std::string> fields;", '    StringSplitA(reply, fields, ",");',
                      "    if (fields.size() < 2)", f"        {short} // too few fields: outputs unchanged",
                      f"    value1 = {read}(fields[0]);", f"    value2 = {read}(fields[1]);"]
        elif r == "texts":
            lines.append('    StringSplitA(reply, value, ","); // appended, possibly empty fields')
        elif r == "floats":
            lines += ["    std::vector<float> values;", "    SplitFloatList(reply, values);",
                      "    value.insert(value.end(), values.begin(), values.end()); // appended"]
        lines.append("    return 0;")
        return lines


def literal(value, ctype):
    if ctype == "float":
        return value + ("f" if "." in value else ".0f")
    if ctype == "double":
        return value + ("" if "." in value else ".0")
    return value


def roundtrip_case(row, by_name, opts):
    check_name, check_inputs, expected = row.check
    query = by_name.get(check_name)
    if query is None or not query.is_query:
        raise TableError(f"{row.line_no}: check names {check_name}, which is no generated query")
    if len(check_inputs) != len(query.args):
        raise TableError(f"{row.line_no}: {check_name} takes {len(query.args)} inputs")
    outs = reply_outs(query.reply)
    if query.reply in ("texts", "floats"):
        raise TableError(f"{row.line_no}: list queries are checked by hand")
    if len(expected) != len(outs):
        raise TableError(f"{row.line_no}: {check_name} gives {len(outs)} outputs")
    set_args = ", ".join(literal(v, arg_type(k)) for v, (k, _) in zip(row.sample, row.args))
    lines = [f"    {{{c_string(row.method)}, [](CommandsUnderTest& c) {{"]
    # A setting that already holds the sample proves nothing (a refused command would pass): read it first.
    before = []
    for i, (t, e) in enumerate(zip(outs, expected)):
        n = f"before{i}"
        before.append(n)
        start = f"!static_cast<bool>({e})" if t == "bool" else f"static_cast<{t}>({literal(e, t)} + 1)"
        lines.append(f"         {t} {n} = {start};")
    before_args = ", ".join([literal(v, arg_type(k)) for v, (k, _) in zip(check_inputs, query.args)] + before)
    lines.append(f"         EXPECT_EQ(c.{check_name}({before_args}), 0);")
    same = " && ".join(f"{n} == static_cast<{t}>({literal(e, t)})" for n, t, e in zip(before, outs, expected))
    lines.append(f'         EXPECT_FALSE({same}) << "the setting holds the sample already";')
    lines.append(f"         EXPECT_EQ(c.{row.method}({set_args}), 0);")
    names = []
    for i, (t, e) in enumerate(zip(outs, expected)):
        n = f"out{i}"
        names.append(n)
        # Start from a value the reply must overwrite, so that an unparsed reply shows.
        start = f"!static_cast<bool>({e})" if t == "bool" else f"static_cast<{t}>({literal(e, t)} + 1)"
        lines.append(f"         {t} {n} = {start};")
    query_args = ", ".join([literal(v, arg_type(k)) for v, (k, _) in zip(check_inputs, query.args)] + names)
    lines.append(f"         EXPECT_EQ(c.{check_name}({query_args}), 0);")
    for n, t, e in zip(names, outs, expected):
        if t in ("float", "double"):
            lines.append(f"         EXPECT_NEAR({n}, {literal(e, t)}, 1e-6);")
        else:
            lines.append(f"         EXPECT_EQ({n}, static_cast<{t}>({e}));")
    lines.append("     }},")
    return "\n".join(lines)


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--table", required=True)
    ap.add_argument("--class-name", required=True, help="qualified class, e.g. SCPI_COMM::QWSCPIComm")
    ap.add_argument("--include", action="append", default=[], help="header the definitions include")
    ap.add_argument("--enum-text", required=True, help="value-to-keyword look-up (id, value, out text)")
    ap.add_argument("--enum-lookup", required=True, help="keyword-to-value look-up (reply, id, out value)")
    ap.add_argument("--helpers", required=True, help="namespace of the reply-reading helpers")
    ap.add_argument("--decl", required=True)
    ap.add_argument("--defs", required=True)
    ap.add_argument("--roundtrip")
    opts = ap.parse_args()

    try:
        rows = read_table(opts.table)
        by_name = {r.method: r for r in rows}
        emitter = Emitter(opts)
        banner = f"// Generated from {os.path.basename(opts.table)} by gen_commands.py; do not edit.\n"
        decl = banner + "\n".join(emitter.declaration(r) for r in rows) + "\n"
        namespace, _, _ = opts.class_name.rpartition("::")
        defs = [banner, "#include <cstdint>", "#include <string>", "#include <vector>", ""]
        defs += [f'#include "{h}"' for h in opts.include] + [""]
        if namespace:
            defs.append(f"using namespace {namespace};\n")
        defs += [emitter.definition(r) for r in rows]
        cases = []
        if opts.roundtrip:
            cases = [roundtrip_case(r, by_name, opts) for r in rows if r.check]
    except TableError as e:
        print(f"{opts.table}:{e}", file=sys.stderr)
        return 1

    write_if_changed(opts.decl, decl)
    write_if_changed(opts.defs, "\n".join(defs))
    if opts.roundtrip:
        write_if_changed(opts.roundtrip, banner + "\n".join(cases) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
