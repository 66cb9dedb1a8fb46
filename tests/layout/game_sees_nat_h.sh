#!/usr/bin/env bash
# Lists the places where the game includes the runtime's internals (its state record or its
# internal routines) instead of seeing only nat/nat.h; fails when there is one.
set -u
top=$1
hits=$(grep -rnE '#include\s+"nat/(dseg|internal)\.h"|\bnat::ds\b|\bds\.' "$top/game" --include='*.cpp' --include='*.h' \
         | grep -vE '^\S+:\s*//' || true)
if [ -n "$hits" ]; then
  echo "the game reaches inside the runtime:"
  echo "$hits"
  echo "0 passed, 1 failed"
  exit 1
fi
echo "1 passed, 0 failed"
