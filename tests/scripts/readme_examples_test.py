#!/usr/bin/env python3
"""Runs the worked examples of the README word for word, in order, in a folder laid out like a
clone (the build beside them, the shared maps one level up), and checks each "Expect:" line:
every text in double quotes there must appear in what the example printed.

    readme_examples_test.py README BUILD_DIR SHARED_DIR
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

EXAMPLE = re.compile(r"<!-- example: ([\w-]+) -->\n```sh\n(.*?)```\n\s*(Expect:.*?)(?:\n\n|\Z)",
                     re.S)


def examples(readme):
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    found = EXAMPLE.findall(text)
    if not found:
        sys.exit(f"{readme}: no worked example found")
    return [(name, script, " ".join(expect.split())) for name, script, expect in found]


def main():
    readme, build, shared = sys.argv[1:4]
    # The examples copy the Swiss map from beside the project, as the other tests of the
    # real maps read it; without it there is nothing to run.
    swiss = os.path.join(shared, "data", "real", "swiss_landcover_100m.tif")
    if not os.path.isfile(swiss):
        print(f"skipped: no {swiss}")
        return 77
    failures = 0
    scratch = tempfile.mkdtemp(prefix="qtr_readme_")
    try:
        clone = os.path.join(scratch, "clone")
        os.mkdir(clone)
        os.symlink(os.path.abspath(build), os.path.join(clone, "build"))
        os.symlink(os.path.abspath(shared), os.path.join(scratch, "shared"))
        env = dict(os.environ, LC_ALL="C.UTF-8")
        for name, script, expect in examples(readme):
            run = subprocess.run(["bash", "-euo", "pipefail", "-c", script], cwd=clone, env=env,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                 timeout=300)
            printed = " ".join(run.stdout.split())
            wanted = re.findall(r'"([^"]+)"', expect)
            missing = [w for w in wanted if w not in printed]
            if run.returncode != 0 or missing or not wanted:
                failures += 1
                print(f"FAIL {name}: exit {run.returncode}, missing {missing or 'nothing'}"
                      f"{' (the Expect line quotes nothing)' if not wanted else ''}\n"
                      f"--- script\n{script}--- output\n{run.stdout}")
            else:
                print(f"ok   {name}: {len(wanted)} expected texts found")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"{len(examples(readme)) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
