#!/usr/bin/env bash
# Formats a manual page with groff's own checks and with man-db, failing on
# any warning, and checks that it names the project's version and, for
# pixcrunch(1), every keyword of the script language, for pixview(1), every
# option of its help text and every data type it draws.
# Usage: man_test.sh SOURCE PAGE VERSION
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 SOURCE PAGE VERSION" >&2; exit 2; }
source="$1" page="$2" version="$3"
file="$source/man/$page.1"
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}

warnings="$(MANROFFSEQ='' groff -man -ww -z "$file" 2>&1)"
[ -z "$warnings" ] || fail "groff warns about $page.1:"$'\n'"$warnings"
warnings="$(MANWIDTH=80 MANPAGER=cat man --warnings -l "$file" 2>&1 >/dev/null)"
[ -z "$warnings" ] || fail "man warns about $page.1:"$'\n'"$warnings"

# The script keywords of the tables, from their rows: each compression row's
# keyword is its first string, each data type row's follows its enumerator.
compression_keywords() {
    grep -oE '"compress[a-z0-9]+"' "$source/writer/compression.cpp" | tr -d '"'
}
data_type_keywords() {
    grep -oE '\{DataType::[A-Za-z]+, "[a-z]+"' "$source/process/datatype.cpp" | sed -E 's/.*"([a-z]+)"$/\1/'
}

title="$(grep -m 1 '^\.TH ' "$file")"
[[ "$title" == *"\"pixcrunch $version\""* ]] || fail "$page.1's title line does not name version $version: $title"

if [ "$page" = pixcrunch ]; then
    # The keywords of the tables of compressions and data types: each has its
    # own entry in the page.
    keywords="$(compression_keywords) $(data_type_keywords)"
    [ "$(echo "$keywords" | wc -w)" -ge 16 ] ||
        fail "found only these keywords in writer/compression.cpp and process/datatype.cpp: $keywords"
    # The words that open a tagged paragraph (.TP then .B, .BR or .BI).
    entries=" $(grep -A1 '^\.TP' "$file" | grep -E '^\.B[RI]? ' | awk '{ print $2 }' | tr -d '"' | tr '\n' ' ') "
    for keyword in $keywords org limit headers layout; do
        [[ "$entries" == *" $keyword "* ]] || fail "pixcrunch.1 has no entry for '$keyword'"
    done
    # The layout statement's option words, from their list: each is named in
    # an entry of the page.
    options="$(sed -n '/kOptionWords\[\] = {/,/};/p' "$source/common/spritelayout.cpp" |
        grep -oE '"[a-z]+"' | tr -d '"')"
    [ "$(echo "$options" | wc -w)" -ge 13 ] ||
        fail "found only these layout options in common/spritelayout.cpp: $options"
    layout_entries=" $(grep -A1 '^\.TP' "$file" | grep -E '^\.B[RI]? "?layout' | tr -d '"|' | tr -s ' ' | tr '\n' ' ') "
    for option in default $options; do
        [[ "$layout_entries" == *" $option "* ]] || fail "pixcrunch.1 has no layout entry for '$option'"
    done
fi

if [ "$page" = pixview ]; then
    # Every word of the lines that open a tagged paragraph (.TP then .B, .BR
    # or .BI) in the section SECTION, so that "-h, --help" gives both, without
    # quotes, commas and groff's escape of the minus sign.
    section_entries() {
        echo " $(awk -v section=".SH $1" '/^\.SH / { inside = ($0 == section) } inside' "$file" |
            grep -A1 '^\.TP' | grep -E '^\.B[RI]? ' | cut -d' ' -f2- | sed 's/\\-/-/g' |
            tr -d '",' | tr ' ' '\n' | grep -v '^$' | tr '\n' ' ') "
    }
    # The options of --help, from the lines of its text that start with one
    # ("  --zoom N ...", "  -h, --help ...").
    options="$(grep -E '^ *"  -' "$source/pixview/main.cpp" | sed -E 's/^ *"  //; s/ {2,}.*//' |
        tr -d ',' | tr ' ' '\n' | grep '^-')"
    [ "$(echo "$options" | wc -w)" -ge 4 ] || fail "found only these options in pixview/main.cpp: $options"
    entries="$(section_entries OPTIONS)"
    for option in $options; do
        [[ "$entries" == *" $option "* ]] || fail "pixview.1 has no entry for the option '$option' under OPTIONS"
    done
    # The data types of the table: each has its own entry.
    types="$(data_type_keywords)"
    [ "$(echo "$types" | wc -w)" -ge 11 ] || fail "found only these data types in process/datatype.cpp: $types"
    entries="$(section_entries PICTURES)"
    for type in $types; do
        [[ "$entries" == *" $type "* ]] || fail "pixview.1 has no entry for the data type '$type' under PICTURES"
    done
fi
exit $status
