#!/usr/bin/env python3
"""Whether two folders of rasters hold the same cells: the same file names, each band's
cells equal bit for bit (no-data cells included). What else differs (the declared
no-data value, other tags) is printed but not counted. Exit status 1 when cells differ.

  bench/mwa_same_cells.py OLD_FOLDER NEW_FOLDER
"""
import os
import sys

import numpy as np
from osgeo import gdal

gdal.UseExceptions()


def main(old_dir, new_dir):
    old = sorted(f for f in os.listdir(old_dir) if f.endswith(".tif"))
    new = sorted(f for f in os.listdir(new_dir) if f.endswith(".tif"))
    if old != new:
        print(f"  other rasters: {sorted(set(old) ^ set(new))}")
        return 1
    failed = 0
    tags = set()
    for name in old:
        a = gdal.Open(os.path.join(old_dir, name))
        b = gdal.Open(os.path.join(new_dir, name))
        if (a.RasterCount, a.RasterXSize, a.RasterYSize) != (b.RasterCount, b.RasterXSize,
                                                             b.RasterYSize):
            print(f"  {name}: other size")
            failed = 1
            continue
        for k in range(1, a.RasterCount + 1):
            ba, bb = a.GetRasterBand(k), b.GetRasterBand(k)
            ca, cb = ba.ReadAsArray(), bb.ReadAsArray()
            if ca.dtype != cb.dtype or ca.tobytes() != cb.tobytes():
                print(f"  {name}: cells differ")
                failed = 1
            if ba.GetNoDataValue() != bb.GetNoDataValue():
                tags.add(f"no-data value {ba.GetNoDataValue()} / {bb.GetNoDataValue()}")
        if a.GetGeoTransform() != b.GetGeoTransform():
            tags.add("geotransform")
    if not failed:
        print(f"  same cells in {len(old)} rasters" +
              (f"; the files differ in: {', '.join(sorted(tags)) or 'other bytes'}"))
    return failed


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
