#!/usr/bin/env python3
"""Reads Microsoft's WebView2.h and writes what mingw-w64 cannot take from it:

  iids <WebView2.h> <out.cpp>
      the definitions of every IID_ICoreWebView2* the header declares (Microsoft ships them in
      an MSVC library; mingw needs them as source);
  stubs <WebView2.h> <out.hpp> <Interface>...
      for each named interface a class Stub<Interface> that implements every method of it and
      of its bases with E_NOTIMPL, so test doubles override only what a test needs.
"""
import os
import re
import sys

INTERFACE = re.compile(
    r'MIDL_INTERFACE\("([0-9a-fA-F-]{36})"\)\s*\n\s*(\w+)\s*:\s*public\s+(\w+)\s*\{\s*public:(.*?)\n\s*\};',
    re.S)
METHOD = re.compile(r'virtual\s+(?:/\*.*?\*/\s*)?(\w+)\s+STDMETHODCALLTYPE\s+(\w+)\s*\((.*?)\)\s*=\s*0\s*;',
                    re.S)
COMMENT = re.compile(r'/\*.*?\*/', re.S)


def interfaces(header):
    found = {}
    for uuid, name, base, body in INTERFACE.findall(header):
        methods = [(ret, method, ' '.join(COMMENT.sub('', args).split()))
                   for ret, method, args in METHOD.findall(body)]
        found[name] = (uuid, base, methods)
    return found


def guid_initializer(uuid):
    a, b, c, d, e = uuid.split('-')
    tail = d + e
    octets = ', '.join('0x' + tail[i:i + 2] for i in range(0, 16, 2))
    return f'{{0x{a}, 0x{b}, 0x{c}, {{{octets}}}}}'


def write_iids(found, out):
    lines = ['// Generated from WebView2.h by generate_webview2_glue.py; do not edit.',
             '#include <windows.h>', '']
    for name, (uuid, _, _) in sorted(found.items()):
        lines.append(f'extern "C" const IID IID_{name} = {guid_initializer(uuid)};')
    out.write('\n'.join(lines) + '\n')


def write_stubs(found, names, out):
    lines = ['// Generated from WebView2.h by generate_webview2_glue.py; do not edit.',
             '#pragma once', '#include <windows.h>', '#include "WebView2.h"', '',
             '#pragma GCC diagnostic push', '#pragma GCC diagnostic ignored "-Wunused-parameter"',
             '']
    for name in names:
        chain = []
        current = name
        while current in found:
            chain.append(current)
            current = found[current][1]
        lines.append(f'class Stub{name} : public {name} {{')
        lines.append('  public:')
        for interface in reversed(chain):
            for ret, method, args in found[interface][2]:
                result = 'E_NOTIMPL' if ret == 'HRESULT' else '{}'
                lines.append(f'    {ret} STDMETHODCALLTYPE {method}({args}) override {{ return {result}; }}')
        lines.append('};')
        lines.append('')
    lines.append('#pragma GCC diagnostic pop')
    out.write('\n'.join(lines) + '\n')


def main():
    mode, header_path, out_path, *names = sys.argv[1:]
    with open(header_path, encoding='utf-8', errors='replace') as f:
        found = interfaces(f.read())
    os.makedirs(os.path.dirname(os.path.abspath(out_path)), exist_ok=True)
    with open(out_path, 'w', encoding='utf-8') as out:
        if mode == 'iids':
            write_iids(found, out)
        else:
            missing = [n for n in names if n not in found]
            if missing:
                raise SystemExit(f'not in WebView2.h: {", ".join(missing)}')
            write_stubs(found, names, out)


if __name__ == '__main__':
    main()
