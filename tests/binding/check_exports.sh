#!/usr/bin/env bash
# check_exports.sh LIBRARY BINDING_NAMES LIBRARY_EXPORTS [ADDITIONS ENTRY_POINTS]
# Compares the defined dynamic symbols of LIBRARY with the binding's exported names and the
# library's own exports (demangled), and prints what is missing or extra. With ADDITIONS and
# ENTRY_POINTS it also checks that the binding holds exactly ENTRY_POINTS entry points of the
# device interfaces, the four registrars and every listed addition.
set -euo pipefail
library=$1 binding=$2 own=$3
actual=$(nm -D --defined-only "$library" | awk '{print $3}' | c++filt | LC_ALL=C sort)
expected=$(cat "$binding" "$own" | grep -v '^#' | grep -v '^$' | LC_ALL=C sort)
missing=$(LC_ALL=C comm -23 <(echo "$expected") <(echo "$actual"))
extra=$(LC_ALL=C comm -13 <(echo "$expected") <(echo "$actual"))
[ -z "$missing" ] || { echo "not exported:"; echo "$missing"; }
[ -z "$extra" ] || { echo "exported but not listed:"; echo "$extra"; }
[ -z "$missing$extra" ] || exit 1
echo "$(echo "$actual" | wc -l) exports, as listed"

[ $# -ge 5 ] || exit 0
additions=$(grep -v '^#' "$4" | grep -v '^$' | LC_ALL=C sort)
names=$(LC_ALL=C sort "$binding")
unknown=$(LC_ALL=C comm -23 <(echo "$additions") <(echo "$names"))
[ -z "$unknown" ] || { echo "additions the binding does not export:"; echo "$unknown"; exit 1; }
registrars=$(echo "$names" | grep -c '^SWIGRegister' || true)
entry_points=$(LC_ALL=C comm -13 <(echo "$additions") <(echo "$names") | grep -c '^CSharp_kivUtilities_' || true)
echo "$entry_points entry points, $registrars registrars, $(echo "$additions" | wc -l) additions"
[ "$registrars" -eq 4 ] && [ "$entry_points" -eq "$5" ] || { echo "expected $5 entry points and 4 registrars"; exit 1; }
