#!/usr/bin/env bash
# Writes docs/plugins.md from `plughost describe` of every registration and of the host's own types (`plughost
# types`) and the sentences of docs/parameter-meanings.md; with --check it only says whether docs/plugins.md is
# current (status 1 when not).
# A parameter without a sentence fails either way, so the page cannot fall behind the descriptions.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
plughost="${PLUGHOST:-$root/build/apps/plughost/plughost}"
plugins="${PLUGHOST_PLUGINS:-$root/build/plugins}"
meanings="$root/docs/parameter-meanings.md"
target="$root/docs/plugins.md"

# The lines of a registration's section of the meanings file, from "## ID" to the next heading.
section() { awk -v id="$1" '/^## /{on = ($2 == id); next} on' "$meanings"; }

# The sentence for a parameter: "ID: sentence" in the registration's section, else in the section it "uses".
sentence() {
  local text uses
  text=$(section "$1" | awk -v p="$2" 'index($0, p ": ") == 1 {print substr($0, length(p) + 3); exit}')
  uses=$(section "$1" | awk '$1 == "uses" {print $2; exit}')
  if [ -z "$text" ] && [ -n "$uses" ]; then
    text=$(section "$uses" | awk -v p="$2" 'index($0, p ": ") == 1 {print substr($0, length(p) + 3); exit}')
  fi
  printf '%s' "$text"
}

unit_sentence() {
  case "$1" in
    radians) printf ' Stored in radians (the panel shows degrees).' ;;
    fraction) printf ' Stored as a fraction: 1 is 100%%.' ;;
    length) printf ' In scene units.' ;;
  esac
}

# One section: the heading, a host type's line of what it is and the meanings file's free text, describe's text from
# its line FROM on (a blank first line left out), and a sentence per parameter. Fails (after writing it) when a
# parameter has no sentence.
section_of() {
  local id=$1 heading=$2 from=$3 json=$4 missing=0 text summary
  printf '\n## %s\n\n' "$heading"
  # The section's free text without its leading and trailing blank lines, after a host type's line of what it is.
  text=$(section "$id" | awk '$1 != "uses" && $0 !~ /^[0-9]+: / {lines[n++] = $0} END {
    first = 0; while (first < n && lines[first] == "") first++
    last = n - 1; while (last >= first && lines[last] == "") last--
    for (i = first; i <= last; i++) print lines[i] }')
  summary=$(jq -r '.summary // ""' <<<"$json")
  if [ -n "$summary" ]; then
    text="$summary.${text:+ $text}"
  fi
  if [ -n "$text" ]; then
    printf '%s\n\n' "$text"
  fi
  printf '```\n'
  "$plughost" describe "$id" --plugins "$plugins" | awk -v from="$from" 'NR > from || (NR == from && $0 != "")'
  printf '```\n\n'
  while IFS=$'\t' read -r pid name type unit; do
    local text
    text=$(sentence "$id" "$pid")
    if [ -z "$text" ]; then
      echo "$meanings: no sentence for parameter $pid ($name) of $id" >&2
      missing=1
    fi
    printf -- '- %s %s (%s): %s%s\n' "$pid" "$name" "$type" "$text" "$(unit_sentence "$unit")"
  done < <(jq -r '.parameters[] | select(.sceneType) | [.id, .name, .sceneType, .unit // ""] | @tsv' <<<"$json")
  return $missing
}

generate() {
  local missing=0
  cat <<'HEAD'
# Plug-in parameters

Every registration of the built plug-ins with its parameters, as `plughost describe ID` lists them, and what each
parameter does; then the host's own types that scenes name (objects, primitives, tags, the standard material and
the gradient shader), as `plughost types` and `plughost describe NAME` list them. Written by
`scripts/plugins_doc.sh` from `plughost describe` and the sentences in [parameter-meanings.md](parameter-meanings.md);
`scripts/test.sh` fails when this page is not current, so edit those sentences (or the descriptions) and run the
script. How to write the values in a scene: [scenes.md](scenes.md).
HEAD
  local ids id json heading
  ids=$("$plughost" plugins --plugins "$plugins" | awk 'NR > 1 && $1 ~ /^[0-9]+$/ {print $1}')
  for id in $ids; do
    json=$("$plughost" describe "$id" --json --plugins "$plugins")
    heading=$(jq -r '"\(if .name == "" then .description else .name end) (\(.id), \(.kind))"' <<<"$json")
    section_of "$id" "$heading" 3 "$json" || missing=1
  done
  printf '\n# The host'"'"'s own types\n\n'
  printf 'A scene names these by their scene type (`{"type": "light"}`; the gradient shader by its number). Each\n'
  printf 'section shows where the type goes, the keys of its own data in the scene entry (their form is in\n'
  printf '[host.md](host.md), "scene") and its parameters.\n'
  ids=$("$plughost" types | awk 'NR > 1 && $1 ~ /^[0-9]+$/ {print $1}')
  for id in $ids; do
    json=$("$plughost" describe "$id" --json --plugins "$plugins")
    heading=$(jq -r '"\(.name) (\(.id), \(.kind))"' <<<"$json")
    section_of "$id" "$heading" 3 "$json" || missing=1
  done
  return $missing
}

if [ "${1:-}" = "--check" ]; then
  current=$(mktemp)
  trap 'rm -f "$current"' EXIT
  generate >"$current"
  if ! cmp -s "$current" "$target"; then
    diff -u "$target" "$current" | head -40 >&2 || true
    echo "docs/plugins.md is not current: run scripts/plugins_doc.sh" >&2
    exit 1
  fi
else
  generate >"$target.tmp"
  mv "$target.tmp" "$target"
fi
