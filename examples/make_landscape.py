#!/usr/bin/env python3
"""Writes the example landscape: a 300 x 300 grid of 30 m cells with six land-cover
classes in clustered patches, and a no-data border strip. Deterministic: the same
bytes on every run. Output is an ESRI ASCII grid that gdal_translate turns into a
GeoTIFF (see scripts/run-example)."""
import random
import sys

ROWS = COLS = 300
CLASSES = [1, 2, 3, 4, 5, 6]
NODATA = -9999


def main(path):
    rng = random.Random(20261221)
    # Seeds on a coarse lattice, each with a class; every cell takes the class of its
    # nearest seed under a jittered distance, which gives patches of varied size.
    seeds = []
    for _ in range(140):
        seeds.append((rng.uniform(0, ROWS), rng.uniform(0, COLS), rng.choice(CLASSES),
                      rng.uniform(0.6, 1.6)))
    grid = []
    for r in range(ROWS):
        row = []
        for c in range(COLS):
            best, cls = None, 0
            for sr, sc, k, w in seeds:
                d = ((r - sr) ** 2 + (c - sc) ** 2) * w
                if best is None or d < best:
                    best, cls = d, k
            # Speckle: small patches of another class scattered through the map.
            if rng.random() < 0.01:
                cls = rng.choice(CLASSES)
            row.append(cls)
        grid.append(row)
    # A strip of no-data along the lower-left corner, as real maps have at their edges.
    for r in range(ROWS - 20, ROWS):
        for c in range(0, 40 - (ROWS - r)):
            grid[r][c] = NODATA
    with open(path, "w", encoding="ascii") as f:
        f.write(f"ncols {COLS}\nnrows {ROWS}\nxllcorner 500000\nyllcorner 4500000\n")
        f.write(f"cellsize 30\nNODATA_value {NODATA}\n")
        for row in grid:
            f.write(" ".join(str(v) for v in row) + "\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "landscape.asc")
