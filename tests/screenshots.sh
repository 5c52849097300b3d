#!/usr/bin/env bash
# Runs the desktop under xvfb-run on a fresh sample working directory, plays a session
# that shows every form and the report window of a query over two joined tables (its
# chart, its rows grouped with subtotals, a drill-down) and the Help menu's browser, and
# saves a PNG of the screen at each step. The pictures are for people to look at; no test
# compares them with anything. docs/images/ keeps the README's from among them.
#   tests/screenshots.sh [BUILD_DIR] [OUT_DIR]      (defaults: build, screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
out=$(mkdir -p "${2:-screenshots}" && cd "${2:-screenshots}" && pwd)
velta=$build/bin/velta
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing: tools/install-deps.sh test" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$velta" sample "$tmp/work" >/dev/null
# A :VELTA: of its own, so the catalogue password set here stays out of the build tree.
mkdir "$tmp/app"
ln -s "$build"/lib/velta/* "$tmp/app/"
printf 'Secret\n' | "$velta" passwd --app "$tmp/app" >/dev/null 2>&1

cat >"$tmp/session.vsc" <<SCRIPT
open VELTA
snap $out/1-velta.png
select AS_SourceListBox 2
push IncludeAddBtn
choose AT_TableDescription Artists
select AS_SourceListBox 2
push IncludeAddBtn
row VELTASRC 2
type AI_FldFilter "A.."
hover AQ_QueryButton
snap $out/2-velta-fields-included.png
push AQ_QueryButton
pause 300
snap $out/3-report.png
answer secret
push AM_TableMaintenanceButton
snap $out/4-veltatbs.png
push AL_LinkTablesButton
snap $out/5-veltalk1.png
push AL_LinkButton
snap $out/6-veltalk2.png
push VE_CloseButton
push VE_CloseButton
push VE_CloseButton
key Shift+F1
snap $out/7-veltahlp.png
push AC_CloseButton
# Editing a filter at its caret: the word after the first selected.
row VELTASRC 1
type AI_FldFilter "For Those About To Rock.."
key Home Ctrl+Right Ctrl+Shift+Right
snap $out/8-editing.png
# The caret at the end of a filter longer than its cell: the cell scrolls to show it.
key End
type AI_FldFilter "For Those About To Rock We Salute You.."
snap $out/9-editing-end.png
# Twenty included fields: the newest rows in view, the frame's scroll bar beside them.
choose AT_TableDescription Customers
push IncludeAddAllBtn
choose AT_TableDescription Employees
push IncludeAddBtn
push IncludeAddBtn
push IncludeAddBtn
push IncludeAddBtn
push IncludeAddBtn
snap $out/10-twenty-fields.png
SCRIPT

xvfb-run -a -s "-screen 0 1280x800x24" "$velta" --work "$tmp/work" --priv "$tmp/priv" \
    --app "$tmp/app" --desktop-script "$tmp/session.vsc" --desktop-delay 200 >"$tmp/transcript"

# A query over a table of a million rows: its progress box, with the rows written so far.
mkdir "$tmp/big"
awk 'BEGIN { print "Id:I,Name:A40,City:A20"
             for (i = 1; i <= 1000000; i++) printf "%d,Name %07d,City%02d\n", i, (i * 7919) % 9999991, i % 50 }' \
    >"$tmp/BIG.csv"
printf 'TblName:A12,TblDesc:A20\nBIG.DB,A million rows\n' >"$tmp/VLTTBLS.csv"
"$velta" import "$tmp/BIG.csv" "$tmp/VLTTBLS.csv" --work "$tmp/big" >/dev/null
cat >"$tmp/big.vsc" <<SCRIPT
open VELTA
push IncludeAddAllBtn
push AQ_QueryButton
pause 900
snap $out/11-progress.png
SCRIPT
xvfb-run -a -s "-screen 0 1280x800x24" "$velta" --work "$tmp/big" --priv "$tmp/bigpriv" \
    --app "$tmp/app" --desktop-script "$tmp/big.vsc" --desktop-delay 200 >>"$tmp/transcript"
# The report window beyond the rows: a chart of albums per artist, invoices grouped by
# country with their subtotals, and the rows behind one country's total.
cat >"$tmp/work/albums.vsel" <<'JSON'
{"format": "velta-selection", "version": 1, "rows": [
  {"table": "ARTIST.DB", "field": "Name"}, {"table": "ALBUM.DB", "field": "AlbumId", "filter": "calc count"}]}
JSON
cat >"$tmp/work/sales.vsel" <<'JSON'
{"format": "velta-selection", "version": 1, "rows": [
  {"table": "INVOICE.DB", "field": "BillingCountry"}, {"table": "INVOICE.DB", "field": "BillingCity"},
  {"table": "INVOICE.DB", "field": "InvoiceId"}, {"table": "INVOICE.DB", "field": "Total"}]}
JSON
cat >"$tmp/answers.vsc" <<SCRIPT
open VELTA
answer albums.vsel
menu "Se&lection" "&Open Selection…"
push AQ_QueryButton
pause 300
reportwindow chart bar
pause 300
snap $out/12-chart.png
reportwindow chart pie
pause 300
snap $out/13-chart-pie.png
answer sales.vsel
menu "Se&lection" "&Open Selection…"
push AQ_QueryButton
pause 300
reportwindow group BillingCountry
pause 300
snap $out/14-grouped.png
# Argentina's header, its seven invoices, then its subtotal line.
reportwindow drill 9
pause 300
snap $out/15-drill-down.png
SCRIPT
xvfb-run -a -s "-screen 0 1280x800x24" "$velta" --work "$tmp/work" --priv "$tmp/priv2" \
    --app "$tmp/app" --desktop-script "$tmp/answers.vsc" --desktop-delay 200 >>"$tmp/transcript"
# The README's chart of the sales of each country, as velta qbe draws it.
cat >"$tmp/work/countries.vsel" <<'JSON'
{"format": "velta-selection", "version": 1, "rows": [
  {"table": "INVOICE.DB", "field": "BillingCountry"},
  {"table": "INVOICE.DB", "field": "Total", "filter": "calc sum"}]}
JSON
(cd "$tmp/work" && "$velta" qbe --selection countries.vsel --chart bar -o "$out/sales-chart.png")
# From the keyboard: the focus on an include button; a report of thirty columns with texts
# of up to 71 characters, every value whole; Window › Cascade after Tile.
mkdir "$tmp/wide"
awk 'BEGIN {
    split("alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima", w, " ")
    split("53724.01 84978.8 0 12.5 7 3.25 1000.1 0.05", amounts, " ")
    printf "Id,Amount"; for (c = 3; c <= 30; c++) printf ",Text%02d", c; printf "\n"
    for (r = 1; r <= 40; r++) {
        printf "%d,%s", r, amounts[(r - 1) % 8 + 1]
        for (c = 3; c <= 30; c++) {
            limit = c <= 12 ? 20 + (r * 7 + c) % 52 : 8; text = ""
            for (k = r + c; length(text) < limit; k++) text = text (text == "" ? "" : " ") w[k % 12 + 1]
            printf ",%s", substr(text, 1, limit)
        }
        printf "\n"
    }
}' | sed 's/ ,/,/g; s/ $//' >"$tmp/WIDE.csv"
"$velta" import "$tmp/WIDE.csv" --work "$tmp/wide" --catalogue >/dev/null
cat >"$tmp/wide.vsc" <<SCRIPT
open VELTA
key Alt+S Tab Tab
snap $out/16-focus-on-a-button.png
push IncludeAddAllBtn
push AQ_QueryButton
pause 300
snap $out/17-wide-report.png
arrange tile
snap $out/18-tile.png
arrange cascade
snap $out/19-cascade-after-tile.png
SCRIPT
xvfb-run -a -s "-screen 0 1280x800x24" "$velta" --work "$tmp/wide" --priv "$tmp/widepriv" \
    --app "$tmp/app" --desktop-script "$tmp/wide.vsc" --desktop-delay 200 >>"$tmp/transcript"
# The condition assistant: composers suggested under the filter being typed, its meaning and
# count in the status bar; an empty answer saying which condition emptied it.
cat >"$tmp/assist.vsc" <<SCRIPT
open VELTA
choose AT_TableDescription Tracks
select AS_SourceListBox 6
push IncludeAddBtn
row VELTASRC 1
focus AI_FldFilter
key J o
assist
key Down Down
pause 300
snap $out/20-suggested-values.png
key Escape
push ClearButton
choose AT_TableDescription Genres
select AS_SourceListBox 2
push IncludeAddBtn
row VELTASRC 1
type AI_FldFilter "Rokc"
push AQ_QueryButton
pause 500
snap $out/21-why-no-rows.png
# The Help menu's page on writing conditions, in the help browser.
ownmenu "&Help" "&Writing conditions"
pause 300
snap $out/22-help.png
SCRIPT
xvfb-run -a -s "-screen 0 1280x800x24" "$velta" --work "$tmp/work" --priv "$tmp/priv3" \
    --app "$tmp/app" --desktop-script "$tmp/assist.vsc" --desktop-delay 200 >>"$tmp/transcript"
ls "$out"/*.png
