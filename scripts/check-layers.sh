#!/usr/bin/env bash
# Checks that each host area calls only the areas it may (the layer table in docs/architecture.md), from the
# built objects' symbols: fails naming the symbol and both areas when an area uses one that an area above it, or
# one in its own layer that it may not call, defines. Usage: scripts/check-layers.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
objects="$1/host/CMakeFiles/plughost.dir/src"
table="$root/docs/architecture.md"
[ -d "$objects" ] || { echo "no host objects in $objects: build first" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The table's rows: | layer | `area` | what it holds | `areas` of its own layer it may call |
awk -F'|' '$2 ~ /^ *[0-9]+ *$/ && $3 ~ /`/ {
  gsub(/[ `]/, "", $2); gsub(/[ `]/, "", $3); gsub(/[ `]/, "", $5); print $3 "\t" $2 "\t" $5 }' "$table" > "$tmp/layers"
[ -s "$tmp/layers" ] || { echo "no layer table in $table" >&2; exit 2; }

# Every symbol each area defines and uses (mangled, so that names have no spaces); objects whose source has gone
# (left in the build folder by a move) are not part of the library.
find "$objects" -name '*.o' | sort | while read -r o; do
  file=${o#"$objects"/}
  [ -f "$root/host/src/${file%.o}" ] && echo "$o"
done > "$tmp/objects"
[ -s "$tmp/objects" ] || { echo "no host objects in $objects: build first" >&2; exit 2; }
# nm -A -P prints "object: symbol type ..."; the area is the object's first folder below $objects.
xargs nm -A -P --defined-only < "$tmp/objects" | awk -v d="$objects/" '$3 ~ /^[TWVBDRGSu]$/ {
  f = substr($1, length(d) + 1); sub(/:$/, "", f); split(f, p, "/"); print $2 "\t" p[1] }' > "$tmp/defined"
xargs nm -A -P --undefined-only < "$tmp/objects" | awk -v d="$objects/" '{
  f = substr($1, length(d) + 1); sub(/:$/, "", f); split(f, p, "/"); sub(/\.o$/, "", f); print $2 "\t" p[1] "\t" f }' > "$tmp/used"
sort -u "$tmp/defined" -o "$tmp/defined"

# A use is wrong when no area that defines the symbol is the user itself, below it, or listed for it.
awk -F'\t' -v layers="$tmp/layers" '
  BEGIN {
    while ((getline line < layers) > 0) {
      split(line, f, "\t"); layer[f[1]] = f[2] + 0
      n = split(f[3], peers, ","); for (i = 1; i <= n; ++i) if (peers[i] != "") peer[f[1] "," peers[i]] = 1
    }
  }
  FNR == NR { definers[$1] = definers[$1] " " $2; next }
  !($2 in layer) { unknown[$2] = 1; next }
  ($1 in definers) {
    n = split(substr(definers[$1], 2), d, " "); ok = 0; wrong = ""
    for (i = 1; i <= n; ++i) {
      if (!(d[i] in layer)) { unknown[d[i]] = 1; ok = 1; continue }
      if (d[i] == $2 || layer[d[i]] < layer[$2] || ((($2 "," d[i]) in peer))) ok = 1
      else wrong = wrong (wrong == "" ? "" : ", ") d[i]
    }
    if (!ok) print $2 "\t" wrong "\t" $1 "\t" $3
  }
  END { for (a in unknown) print a > "/dev/stderr" }' "$tmp/defined" "$tmp/used" > "$tmp/wrong" 2> "$tmp/unknown"

LayerOf() { awk -v a="$1" '$1 == a { print $2 }' "$tmp/layers"; }

# The table names every area folder and no other.
for dir in "$root"/host/src/*/; do basename "$dir"; done >> "$tmp/unknown"
cut -f1 "$tmp/layers" | sort -u > "$tmp/listed"

status=0
for a in $(sort -u "$tmp/unknown" | comm -23 - "$tmp/listed"); do
  echo "host/src/$a: an area missing from the layer table in docs/architecture.md"
  status=1
done
for a in $(cut -f1 "$tmp/layers"); do
  [ -d "$root/host/src/$a" ] || { echo "docs/architecture.md: the layer table names $a, which is no folder of host/src"; status=1; }
done
if [ -s "$tmp/wrong" ]; then
  while IFS=$'\t' read -r user definer symbol file; do
    echo "$user uses $(echo "$symbol" | c++filt -p) of $definer (host/src/$file): $user (layer $(LayerOf "$user")) may not call" \
      "$definer (layer $(LayerOf "${definer%%,*}"))"
  done < "$tmp/wrong" | sort -u
  echo "An area may call the areas of lower layers, and those of its own layer that the table in docs/architecture.md" \
    "lists for it." >&2
  status=1
fi
[ $status -eq 0 ] && echo "layers: $(wc -l < "$tmp/layers") areas, every call goes down the table in docs/architecture.md"
exit $status
