"""Reads an XLSX export back with openpyxl and checks it against the answer table's
CSV export: the bold frozen header, one row per answer row, and every cell of the
type its field has with the value the CSV shows.
    xlsx_readback.py ANSWER.csv TYPES ANSWER.xlsx...
TYPES holds each column's field type (I, N, $, S, D, @, T, L, A, M), comma-separated."""
import csv
import datetime
import sys

import openpyxl


def fail(message):
    print(message, file=sys.stderr)
    sys.exit(1)


def expect_cell(where, kind, cell, text):
    value = cell.value
    if text == "":
        if value is not None:
            fail(f"{where}: blank in the answer, {value!r} in the workbook")
        return
    if kind in "INS$":
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            fail(f"{where}: {text} is no number in the workbook but {value!r}")
        if abs(value - float(text)) > 1e-9 * max(1.0, abs(float(text))):
            fail(f"{where}: {text} read back as {value!r}")
        if kind == "$" and cell.number_format != "#,##0.00":
            fail(f"{where}: money in the format {cell.number_format!r}")
    elif kind == "D":
        if text < "1900-01-01":
            if value != text:
                fail(f"{where}: the early date {text} read back as {value!r}")
        elif not isinstance(value, datetime.datetime) or value.date().isoformat() != text:
            fail(f"{where}: the date {text} read back as {value!r}")
    elif kind == "@":
        if (not isinstance(value, datetime.datetime)
                or value.strftime("%Y-%m-%d %H:%M:%S") != text):
            fail(f"{where}: the timestamp {text} read back as {value!r}")
    elif kind == "T":
        if not isinstance(value, datetime.time) or value.strftime("%H:%M:%S") != text:
            fail(f"{where}: the time {text} read back as {value!r}")
    elif kind == "L":
        if not isinstance(value, bool) or str(value) != text:
            fail(f"{where}: the logical {text} read back as {value!r}")
    elif not isinstance(value, str) or value != text:
        fail(f"{where}: the text {text!r} read back as {value!r}")


def check(answer, types, workbook_path):
    book = openpyxl.load_workbook(workbook_path)
    sheet = book.worksheets[0]
    if sheet.freeze_panes != "A2":
        fail(f"{workbook_path}: the pane frozen at {sheet.freeze_panes}, not below the header")
    rows = list(sheet.iter_rows())
    if len(rows) != len(answer):
        fail(f"{workbook_path}: {len(rows)} rows, the answer has {len(answer)}")
    for column, name in enumerate(answer[0]):
        cell = rows[0][column]
        if cell.value != name or not cell.font.b:
            fail(f"{workbook_path}: header {column + 1} is {cell.value!r}, bold {cell.font.b}")
        letter = cell.column_letter
        widest = max(len(row[column]) for row in answer)
        width = sheet.column_dimensions[letter].width
        if width < min(widest, 78):
            fail(f"{workbook_path}: column {name} is {width} wide, its widest value {widest}")
    for r, row in enumerate(answer[1:], start=2):
        for column, text in enumerate(row):
            expect_cell(f"{workbook_path} row {r} {answer[0][column]}", types[column],
                        rows[r - 1][column] if column < len(rows[r - 1]) else None, text)


def main():
    with open(sys.argv[1], newline="", encoding="utf-8") as file:
        answer = list(csv.reader(file))
    types = sys.argv[2].split(",")
    for path in sys.argv[3:]:
        check(answer, types, path)


if __name__ == "__main__":
    main()
