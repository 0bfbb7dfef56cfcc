#!/usr/bin/env python3
"""The yardstick of the moving window's count road: a plain box filter in numpy.

Per class a running count over a square window (a summed-area table), then the
landscape's Shannon diversity from the shares, for every window wholly inside the grid.
Times the computation alone, on one thread, best of RUNS; with a qtr raster of the same
window it also prints the largest difference from it.

  bench/mwa_box_filter.py GRID.tif SIDE_CELLS [QTR_SHDI.tif] [RUNS]
"""
import os

os.environ.setdefault("OMP_NUM_THREADS", "1")
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import sys
import time

import numpy as np
from osgeo import gdal


def shannon(grid, side):
    h = grid.shape[0] - side + 1
    w = grid.shape[1] - side + 1
    counts = []
    for k in np.unique(grid):
        table = np.zeros((grid.shape[0] + 1, grid.shape[1] + 1), dtype=np.int32)
        np.cumsum(np.cumsum(grid == k, axis=0, dtype=np.int32), axis=1, out=table[1:, 1:])
        counts.append(table[side:, side:] - table[:-side, side:] - table[side:, :-side]
                      + table[:-side, :-side])
    total = float(side * side)
    index = np.zeros((h, w))
    for n in counts:
        p = n / total
        with np.errstate(divide="ignore", invalid="ignore"):
            index -= np.where(n > 0, p * np.log(p), 0.0)
    return index


def main():
    gdal.UseExceptions()
    grid = gdal.Open(sys.argv[1]).ReadAsArray()
    side = int(sys.argv[2])
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    best = None
    for _ in range(runs):
        t0 = time.perf_counter()
        index = shannon(grid, side)
        t = time.perf_counter() - t0
        best = t if best is None else min(best, t)
    print(f"box filter, {grid.shape[0]} x {grid.shape[1]} cells, {side} x {side} window: "
          f"{best:.3f} s (best of {runs}, one thread)")
    if len(sys.argv) > 3:
        ours = gdal.Open(sys.argv[3]).ReadAsArray().astype(np.float64)
        r = side // 2
        inner = ours[r:ours.shape[0] - r, r:ours.shape[1] - r]
        print(f"largest difference from {sys.argv[3]}: {np.abs(inner - index).max():.3g}")


if __name__ == "__main__":
    main()
