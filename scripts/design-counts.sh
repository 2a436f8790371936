#!/usr/bin/env bash
# Prints the figures the design note follows: the image window's size, who includes it, how often
# code reaches the shared state and the main window directly, and the ways work leaves the
# user-interface thread.
set -euo pipefail
cd "$(dirname "$0")/.."
src=(app base document image tools effects formats browser print common)
header='#include "image/frmImage.h"'

frm=(image/frmImage*.cpp image/frmImage.h)
echo "frmImage files: ${#frm[@]}, lines: $(cat "${frm[@]}" | wc -l)"

# Members: declarations in the class body (functions and fields), one per line ending in ';',
# leaving out comments, access labels, friends and using-declarations.
members=$(awk '
  /^class frmImage / { inside = 1 }
  inside && /^};/ { inside = 0 }
  inside && /;[[:space:]]*(\/\/.*)?$/ &&
    !/^[[:space:]]*(\/\/|public|private|protected|signals|friend|using)/
' image/frmImage.h | wc -l)
echo "frmImage members (declaration lines): $members"

echo "files including image/frmImage.h:" \
  "$(grep -rl "$header" "${src[@]}" | grep -v '^image/frmImage' | wc -l) in the program," \
  "$(grep -rl "$header" tests bench | wc -l) in tests and benchmarks"
echo "files of tools/ including image/frmImage.h: $(grep -l "$header" tools/* 2>/dev/null | wc -l)"
echo "vars() uses: $(grep -ro '\bvars()' "${src[@]}" | wc -l)"
echo "Form1::instance() uses: $(grep -ro 'Form1::instance()' "${src[@]}" | wc -l)"

# The code lines that name an idiom, comment lines left out. A QThreadPool line that takes the
# global pool counts under both.
codeLines() { grep -rE "$1" "${src[@]}" --include=*.cpp --include=*.h | grep -v '^\S*:\s*//' | wc -l; }
echo "worker idioms:"
for idiom in 'std::thread' 'std::async' 'QtConcurrent' 'QThreadPool' 'QThreadPool::globalInstance' '\.detach()' 'TaskOwner'; do
  printf '  %-30s %s\n' "$idiom" "$(codeLines "$idiom")"
done
