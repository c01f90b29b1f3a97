"""Reads a workbook back for the tests and prints it as JSON.

Output: {"sheets": [names], "rows": [[cell, ...], ...], "styled": n, "formulas": n,
"widths": n}, where rows are those of the first sheet from row 1 and each cell is null
(empty), ["n", number] or ["s", text]. A second argument, the 0-based index of a sheet, reads
that sheet's rows instead.
"""
import json
import sys

import openpyxl


def main(path, sheet=0):
    wb = openpyxl.load_workbook(path)
    ws = wb.worksheets[sheet]
    rows, styled, formulas = [], 0, 0
    for row in ws.iter_rows():
        out = []
        for cell in row:
            if cell.has_style and cell.style_id != 0:
                styled += 1
            if cell.value is None:
                out.append(None)
            elif cell.data_type == "f":
                formulas += 1
                out.append(["f", str(cell.value)])
            elif cell.data_type == "n":
                out.append(["n", cell.value])
            else:
                out.append(["s", cell.value])
        rows.append(out)
    widths = sum(1 for d in ws.column_dimensions.values() if d.customWidth)
    json.dump({"sheets": wb.sheetnames, "rows": rows, "styled": styled,
               "formulas": formulas, "widths": widths}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 0)
