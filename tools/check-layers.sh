#!/usr/bin/env bash
# Fails when a source folder includes a header from a folder that its line in
# the top CMakeLists.txt does not list among its DEPENDS: every include must
# point down the library graph, never up or sideways.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# "folder dep dep ..." per kestrix_subsystem line (the LINK part left out).
table=$(sed -n 's/^[[:space:]]*kestrix_subsystem(\([^)]*\)).*/\1/p' CMakeLists.txt |
        sed 's/[[:space:]]LINK[[:space:]].*//; s/[[:space:]]DEPENDS[[:space:]]/ /; s/[[:space:]]\+/ /g')
if [ -z "$table" ]; then
  echo "check-layers: no kestrix_subsystem lines found in CMakeLists.txt" >&2
  exit 1
fi
subsystems=" $(echo "$table" | awk '{print $1}' | tr '\n' ' ') "

faults=0
while read -r folder deps; do
  allowed=" $folder $deps "
  [ -d "$folder" ] || continue
  while IFS=: read -r file line text; do
    target=$(echo "$text" | sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^/"]*\)\/.*/\1/p')
    [ -n "$target" ] || continue
    case "$subsystems" in *" $target "*) ;; *) continue ;; esac
    case "$allowed" in
      *" $target "*) ;;
      *) echo "$file:$line: $folder includes from $target, which it does not depend on: $text"
         faults=$((faults + 1)) ;;
    esac
  done < <(grep -rnE --include='*.h' --include='*.cpp' --include='*.c' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$folder" || true)
done <<< "$table"

if [ "$faults" -ne 0 ]; then
  echo "check-layers: $faults include(s) point up the library graph" >&2
  exit 1
fi
echo "check-layers: every include points down"
