#!/usr/bin/env python3
"""The include check against a copy of the tree with one planted include per case."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CHECK = os.path.join(ROOT, "scripts", "check-includes")
FOLDERS = ["core", "io", "qtr_cmd", "qtr_tables"]

# (planted file, its include line, whether the check must fail)
CASES = [
    ("core/analysis/planted.cpp", '#include "core/engine/engine.h"', True),
    ("core/analysis/planted.cpp", '#include "../engine/engine.h"', True),
    ("core/services/planted.h", "#include <io/iodrv.h>", True),
    ("core/tables/planted.cpp", '#include "core/metrics/metrics.h"', True),
    ("core/model/planted.cpp", '#include "core/analysis/patch.h"', True),
    ("core/engine/planted.cpp", '#include "core/session/session.h"', True),
    ("qtr_tables/planted.cpp", '#include "core/services/log.h"', True),
    ("core/services/planted.cpp", '#include "core/tables/table_class_descriptors.h"', True),
    ("core/session/planted.cpp", '#include "core/engine/engine.h"', False),
    ("core/analysis/planted.cpp", '#include "core/model/model_cat.h"', False),
    ("qtr_cmd/planted.cpp", '#include "core/session/session.h"', False),
    ("core/analysis/planted.cpp", '#include "patch.h"', False),
]


class IncludeCheck(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="include_check_")
        for folder in FOLDERS:
            shutil.copytree(os.path.join(ROOT, folder), os.path.join(cls.tmp, folder))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def run_check(self):
        return subprocess.run([sys.executable, CHECK, self.tmp], capture_output=True, text=True)

    def test_tree_passes(self):
        result = self.run_check()
        self.assertEqual(result.returncode, 0, result.stdout)

    def test_planted_includes(self):
        for path, line, fails in CASES:
            with self.subTest(path=path, line=line):
                planted = os.path.join(self.tmp, path)
                with open(planted, "w") as out:
                    out.write("// planted\n" + line + "\n")
                try:
                    result = self.run_check()
                finally:
                    os.remove(planted)
                self.assertEqual(result.returncode != 0, fails, result.stdout)
                if fails:
                    self.assertIn(path + ":2:", result.stdout)


if __name__ == "__main__":
    unittest.main()
