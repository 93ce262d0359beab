#!/usr/bin/env bash
# Keeps the layers of src/ apart: fails when a file includes a header of a
# layer above its own (or beside it), or a header of another layer other than
# that layer's chief header. Inside the engine, a sublayer includes only its
# own headers and those of the sublayers below it. Tests, tools, benchmarks
# and fuzz targets look inside the layers on purpose and are not checked.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each layer with the layers it builds on, lowest first.
declare -A below=(
  [platform]=""
  [icmp]="platform"
  [db/engine]="platform"
  [db/sql]="db/engine platform"
  [db/components]="db/sql db/engine platform"
  [app]="db/components db/sql db/engine icmp platform"
)
# The headers a layer offers the layers above it (one per library of the
# operating-system layer).
declare -A chief=(
  [platform]="platform/Platform.h platform/files/Files.h platform/net/Net.h"
  [icmp]="icmp/Icmp.h"
  [db/engine]="db/engine/cairneng.h"
  [db/sql]="db/sql/cairnsq.h"
  [db/components]="db/components/cairntb.h"
  [app]=""
)
# The engine's sublayers by height; equal heights do not see each other.
declare -A height=([core]=0 [file]=1 [data]=2 [index]=3 [blob]=3 [session]=4 [table]=5 [cursor]=6)

layer_of() {
  case "$1" in
    platform/*) echo platform ;;
    icmp/*) echo icmp ;;
    db/engine/*) echo db/engine ;;
    db/sql/*) echo db/sql ;;
    db/components/*) echo db/components ;;
    app/*) echo app ;;
  esac
}

failures=0
fail() {
  echo "$1" >&2
  failures=$((failures + 1))
}

while IFS=: read -r file line text; do
  [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
  header=${BASH_REMATCH[1]}
  own=$(layer_of "${file#src/}")
  theirs=$(layer_of "$header")
  [[ -n $own && -n $theirs ]] || continue
  if [[ $own == "$theirs" ]]; then
    if [[ $own == db/engine ]]; then
      mine=${file#src/db/engine/}; mine=${mine%%/*}
      other=${header#db/engine/}; other=${other%%/*}
      if [[ $mine != "$other" && -n ${height[$mine]:-} && -n ${height[$other]:-} ]] &&
        ((height[$other] >= height[$mine])); then
        fail "$file:$line: includes $header, of the engine's $other, which is not below $mine"
      fi
    fi
    continue
  fi
  if [[ " ${below[$own]} " != *" $theirs "* ]]; then
    fail "$file:$line: includes $header, of $theirs, which is not below $own"
  elif [[ " ${chief[$theirs]} " != *" $header "* ]]; then
    fail "$file:$line: includes $header, inside $theirs; include ${chief[$theirs]// / or } instead"
  fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' src --include='*.h' --include='*.cpp')

if ((failures > 0)); then
  echo "check-includes: $failures include(s) cross the layers" >&2
  exit 1
fi
