#!/usr/bin/env bash
# Prints the figures the design note follows: the image window's size, who includes it, how often
# code reaches the shared state and the main window directly, and the ways work leaves the
# user-interface thread.
set -euo pipefail
cd "$(dirname "$0")/.."
src=(app base document image tools effects formats browser print common)
frm=$(ls image/frmImage*.cpp image/frmImage.h 2>/dev/null)
echo "frmImage files: $(echo "$frm" | wc -l), lines: $(cat $frm | wc -l)"
# Members: declarations in the class body (functions and fields), one per line ending in ';'.
awk '/^class frmImage /{inside=1} inside&&/^};/{inside=0} inside&&/;[[:space:]]*(\/\/.*)?$/&&!/^[[:space:]]*(\/\/|public|private|protected|signals|friend|using)/' image/frmImage.h | wc -l | sed 's/^/frmImage members (declaration lines): /'
echo "files including image/frmImage.h: $(grep -rl '#include "image/frmImage.h"' "${src[@]}" | grep -v '^image/frmImage' | wc -l) in the program, $(grep -rl '#include "image/frmImage.h"' tests bench | wc -l) in tests and benchmarks"
echo "files of tools/ including image/frmImage.h: $(grep -l '#include "image/frmImage.h"' tools/* 2>/dev/null | wc -l)"
echo "vars() uses: $(grep -ro '\bvars()' "${src[@]}" | wc -l)"
echo "Form1::instance() uses: $(grep -ro 'Form1::instance()' "${src[@]}" | wc -l)"
echo "worker idioms:"
for idiom in 'std::thread' 'std::async' 'QtConcurrent' 'QThreadPool' 'QThreadPool::globalInstance' '\.detach()' 'TaskOwner'; do
  printf '  %-30s %s\n' "$idiom" "$(grep -rE "$idiom" "${src[@]}" --include=*.cpp --include=*.h | grep -v '^\S*:\s*//' | wc -l)"
done
