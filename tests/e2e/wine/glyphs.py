"""Whether text on the screen is drawn as letters or as the boxes of a font
that lacks them. The boxes of missing letters are all one shape; letters of
different characters are not. So a text is read as cells, runs of columns
with ink, and its cells must differ from each other."""

# Darker than the background by this much (sum of red, green and blue) is ink.
INK = 150


def _is_ink(pixel, background):
    return sum(background) - sum(pixel) > INK


def first_line(shot, box, background):
    """The rows (top, bottom) of the first line of text in a screen box
    (left, top, right, bottom), or None when it holds no ink."""
    left, top, right, bottom = box
    rows = [y for y in range(top, bottom)
            if any(_is_ink(shot.pixel(x, y), background) for x in range(left, right))]
    if not rows:
        return None
    end = rows[0]
    while end + 1 in rows:
        end += 1
    return rows[0], end + 1


def cells(shot, box, background):
    """The ink of the first line in a screen box, cut at the columns without
    ink: each cell is its columns' ink, top to bottom, as a tuple."""
    left, _, right, _ = box
    line = first_line(shot, box, background)
    if not line:
        return []
    top, bottom = line
    found, current = [], []
    for x in range(left, right):
        column = tuple(_is_ink(shot.pixel(x, y), background) for y in range(top, bottom))
        if any(column):
            current.append(column)
        elif current:
            found.append(tuple(current))
            current = []
    if current:
        found.append(tuple(current))
    return found


def wide_cells(shot, box, background, width=5):
    """The cells at least this wide: characters of the CJK size, not the caret
    or punctuation."""
    return [cell for cell in cells(shot, box, background) if len(cell) >= width]


def all_different(found):
    return len(set(found)) == len(found)
