#!/bin/bash
# The engine's folders by layer: a file includes only headers of its own
# layer or of those below it, from the operations down to text/ (and the
# shared words of include/splitmerge/, below them all).
#   layers.sh ENGINE_FOLDER
set -euo pipefail
cd "$1"

# rank PATH: the layer of a file of the engine, 0 at the top.
rank() {
    case $1 in
    include/splitmerge/errors.h | include/splitmerge/naming.h | include/splitmerge/record_types.h) echo 5 ;;
    include/*) echo 0 ;;
    format/*) echo 1 ;;
    files/*) echo 2 ;;
    system/*) echo 3 ;;
    text/*) echo 4 ;;
    */*) echo "unknown folder of $1" >&2; exit 2 ;;
    *) echo 0 ;;
    esac
}

bad=0
while IFS= read -r file; do
    from=$(rank "$file")
    while IFS= read -r header; do
        case $header in splitmerge/*) header=include/$header ;; esac
        [ -e "$header" ] || continue  # a system or library header
        to=$(rank "$header")
        if [ "$to" -lt "$from" ]; then
            echo "$file includes $header, a layer above its own"
            bad=1
        fi
    done < <(sed -n 's/^#include [<"]\([^>"]*\)[>"].*/\1/p' "$file")
done < <(find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort)
[ "$bad" -eq 0 ] && echo "every include points to its own layer or one below"
exit "$bad"
