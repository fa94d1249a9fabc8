#!/usr/bin/env bash
# check_exports.sh LIBRARY BINDING_NAMES LIBRARY_EXPORTS
# Compares the defined dynamic symbols of LIBRARY with the binding's exported names and the
# library's own exports (demangled), and prints what is missing or extra.
set -euo pipefail
library=$1 binding=$2 own=$3
actual=$(nm -D --defined-only "$library" | awk '{print $3}' | c++filt | LC_ALL=C sort)
expected=$(cat "$binding" "$own" | grep -v '^#' | grep -v '^$' | LC_ALL=C sort)
missing=$(LC_ALL=C comm -23 <(echo "$expected") <(echo "$actual"))
extra=$(LC_ALL=C comm -13 <(echo "$expected") <(echo "$actual"))
[ -z "$missing" ] || { echo "not exported:"; echo "$missing"; }
[ -z "$extra" ] || { echo "exported but not listed:"; echo "$extra"; }
[ -z "$missing$extra" ] && echo "$(echo "$actual" | wc -l) exports, as listed"
