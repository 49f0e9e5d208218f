"""What MainWindow shows at points of its client area on every backend: where
each tile shows its own colour, where a tile's box shows its face because the
picture is smaller than the box, and the window's own background."""

WHITE = (255, 255, 255)


def screen_points(face):
    """(name, x, y, colour) in client coordinates; the strips show face, the
    button face the test expects (None: the system's, read by the test)."""
    return [
        ("home tile", 9, 9, (27, 161, 226)),
        ("home tile bottom strip", 100, 94, face),
        ("home tile right strip", 185, 50, face),
        ("brand tile", 9, 101, (240, 150, 9)),
        ("brand tile bottom strip", 40, 260, face),
        ("nine tile", 86, 101, (51, 153, 51)),
        ("nine tile bottom strip", 130, 176, face),
        ("nineteen tile", 86, 180, (0, 171, 169)),
        ("nineteen tile bottom strip", 130, 261, face),
        ("jingpin tile", 10, 266, (229, 20, 0)),
        ("jingpin tile last row", 10, 353, (229, 20, 0)),
        ("business tile", 10, 360, (162, 0, 255)),
        ("business tile last row", 10, 468, (162, 0, 255)),
        ("window background", 3, 3, WHITE),
    ]
