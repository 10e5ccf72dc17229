#!/usr/bin/env bash
# scripts/check-includes on a tiny tree of its own: each case adds one
# source with one include and expects the check to pass, or to fail naming
# that source's line.
set -uo pipefail
check=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/scripts/check-includes
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# file | include | expected: ok, or the text the report must hold
cases=(
  'engine/a.cpp|common/x.h|ok'
  'player/a.cpp|util.h|ok'
  'player/a.cpp|rules/r.h|ok'
  'pm_shared/a.cpp|common/x.h|ok'
  'host/a.cpp|t.h|ok'
  'engine/a.cpp|host/runtime.h|engine/a.cpp:1: "host/runtime.h" is host/runtime.h; engine/ may include only'
  'rules/a.cpp|tests/fixture.h|rules/a.cpp:1: "tests/fixture.h" is tests/fixture.h'
  'pm_shared/a.cpp|util.h|pm_shared/a.cpp:1: "util.h" is engine/util.h; pm_shared/ may include only pm_shared/, common/'
  'common/a.h|engine/util.h|common/a.h:1: "engine/util.h" is engine/util.h; common/ may include only common/'
  'host/a.cpp|player/player.h|host/a.cpp:1: "player/player.h" is player/player.h; host/ may include only host/, common/, tools/'
  'tools/a.cpp|host/runtime.h|tools/a.cpp:1: "host/runtime.h" is host/runtime.h'
  'engine/a.cpp|nosuch.h|engine/a.cpp:1: "nosuch.h" names no file of the repository'
)

failed=0
n=0
for c in "${cases[@]}"; do
  IFS='|' read -r file include expected <<<"$c"
  n=$((n + 1))
  tree=$work/$n
  mkdir -p "$tree"/{common,engine,host,player,pm_shared,rules,tests,tools}
  touch "$tree"/common/x.h "$tree"/engine/util.h "$tree"/host/runtime.h "$tree"/player/player.h \
    "$tree"/rules/r.h "$tree"/tests/fixture.h "$tree"/tools/t.h
  printf '#include "%s"\n' "$include" >"$tree/$file"
  out=$(bash "$check" "$tree" 2>&1)
  status=$?
  if [[ $expected == ok ]]; then
    if ((status != 0)); then
      echo "FAIL: $file including \"$include\" is refused: $out"
      failed=1
    fi
  elif ((status == 0)) || [[ $out != *"$expected"* ]]; then
    echo "FAIL: $file including \"$include\": status $status, report: $out"
    failed=1
  fi
done
# The real tree keeps to its own rules.
if ! out=$(bash "$check" 2>&1); then
  echo "FAIL: the repository: $out"
  failed=1
fi
((failed)) || echo "all $n cases and the repository passed"
exit "$failed"
