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

# Inside a library: "library/room room ..." lists the rooms of that library
# a room may include from (its own is always allowed). Every room of a
# library with a table must have a line, and a file at the library's top
# level belongs in a room. Inside game/ the arrows point one way: play/ on
# top; below it the players, the level, the object kinds, the game modes,
# the effects and the replay; then settings, save data and the action
# map; at the very bottom defs/, the numbers every room names (game types
# and states, sounds, HUD messages, collision kinds). The level and the
# players never include play/ (the HUD reads the player, not the reverse).
rooms="
game/play     player level objects rules fx replay settings save input defs
game/player   level objects rules fx settings save input defs
game/level    objects rules fx settings save input defs
game/rules    objects settings save input defs
game/objects  settings save input defs
game/fx       settings save input defs
game/replay   settings save input defs
game/save     settings defs
game/input    settings defs
game/settings defs
game/defs
"
while read -r room deps; do
  [ -n "$room" ] || continue
  library=${room%%/*}
  allowed=" ${room#*/} $deps "
  [ -d "$room" ] || continue
  while IFS=: read -r file line text; do
    target=$(echo "$text" | sed -n "s|^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$library/\([^/\"]*\)/.*|\1|p")
    [ -n "$target" ] || continue
    case "$allowed" in
      *" $target "*) ;;
      *) echo "$file:$line: $room includes from $library/$target, which is not below it: $text"
         faults=$((faults + 1)) ;;
    esac
  done < <(grep -rnE --include='*.h' --include='*.cpp' --include='*.c' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$room" || true)
done <<< "$rooms"
for library in $(echo "$rooms" | awk 'NF {sub("/.*", "", $1); print $1}' | sort -u); do
  for dir in "$library"/*/; do
    dir=${dir%/}
    [ -d "$dir" ] || continue
    if ! echo "$rooms" | awk '{print $1}' | grep -qx "$dir"; then
      echo "$dir: a room of $library/ with no line in the rooms table of tools/check-layers.sh"
      faults=$((faults + 1))
    fi
  done
  for file in "$library"/*.h "$library"/*.cpp; do
    [ -f "$file" ] || continue
    echo "$file: a file at the top of $library/ belongs in one of its rooms"
    faults=$((faults + 1))
  done
done

# The physics library is the only one that talks to ODE: every other
# library asks PHYSICS_OBJECT and PHYSICS_WORLD, so no ODE header is
# included and no ODE function (dBody..., dGeom..., dJoint... and the rest,
# all a "d" and a capital) is called anywhere else.
while read -r folder deps; do
  [ "$folder" = physics ] && continue
  [ -d "$folder" ] || continue
  while IFS=: read -r file line text; do
    echo "$file:$line: $folder reaches ODE directly; ask the physics library instead: $text"
    faults=$((faults + 1))
  done < <(grep -rnE --include='*.h' --include='*.cpp' --include='*.c' \
             -e '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]ode/' \
             -e '(^|[^A-Za-z0-9_.>:])d[A-Z][A-Za-z0-9]*[[:space:]]*\(' "$folder" |
           grep -vE '^[^:]+:[0-9]+:[[:space:]]*//' || true)
done <<< "$table"

if [ "$faults" -ne 0 ]; then
  echo "check-layers: $faults include(s) point up the library graph or a library's rooms, or reach ODE" >&2
  exit 1
fi
echo "check-layers: every include points down"
