#!/usr/bin/env python3
"""Times the Python package against the library it wraps, and fit_many
against SciPy.  Run with the system's python3 on a build tree:

    PYTHONPATH=build/python /usr/bin/python3 bench/python_timing.py build/lib/libvelmora.so

It reports, as medians of repeated runs:
  - pdf and logpdf on 10^6 values, against a C loop over the same function
    (compiled here with cc against the library) writing into the same array;
  - fit on 10^6 values, against the C call through ctypes;
  - fit_many of 10,000 samples of 10^3 values on 1 and 8 threads, and SciPy
    fitting the same samples one by one (timed on a subset).
These are measurements, not tests.
"""
import ctypes
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

import velmora

C_LOOP = r"""
#include <velmora.h>
void loop(dist_pdf_fn f, const double *x, long n, double b, double c, double *out) {
    for (long i = 0; i < n; ++i) out[i] = f(x[i], b, c);
}
"""


def median_time(f, repeat):
    times = []
    for _ in range(repeat):
        t = time.perf_counter()
        f()
        times.append(time.perf_counter() - t)
    return statistics.median(times)


def c_loop_library(libpath, workdir):
    src = os.path.join(workdir, "loop.c")
    so = os.path.join(workdir, "loop.so")
    with open(src, "w") as f:
        f.write(C_LOOP)
    root = os.path.dirname(os.path.abspath(__file__))
    subprocess.run(
        ["cc", "-O2", "-ffp-contract=off", "-shared", "-fPIC", src, "-o", so,
         "-I" + os.path.join(root, "..", "libvelmora"), libpath],
        check=True,
    )
    return ctypes.CDLL(so)


def main():
    libpath = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/lib/libvelmora.so")
    lib = ctypes.CDLL(libpath)
    PD = ctypes.POINTER(ctypes.c_double)
    with tempfile.TemporaryDirectory() as tmp:
        loop = c_loop_library(libpath, tmp)
        loop.loop.argtypes = [ctypes.c_void_p, PD, ctypes.c_long, ctypes.c_double, ctypes.c_double, PD]
        x = velmora.gamma.rvs(2.0, 3.0, size=10**6, seed=1)
        out = np.empty_like(x)
        print("pdf and logpdf on 10^6 values (median seconds; package / C loop)")
        for fam, b, c in (("gamma", 2.0, 3.0), ("normal", 1.0, 4.0), ("weibull", 2.0, 1.5)):
            for op, cname in (("pdf", "pdf"), ("logpdf", "lnpdf")):
                fn = ctypes.cast(getattr(lib, f"{fam}_{cname}"), ctypes.c_void_p)
                t_c = median_time(lambda: loop.loop(fn, x.ctypes.data_as(PD), len(x), b, c, out.ctypes.data_as(PD)), 15)
                method = getattr(getattr(velmora, fam), op)
                t_py = median_time(lambda: method(x, b, c), 15)
                print(f"  {fam:8} {op:7} {t_py:.5f} / {t_c:.5f} = {t_py / t_c:.3f}")

    print("fit on 10^6 values (median seconds; package / C call)")
    D = ctypes.c_double
    for fam, b, c in (("gamma", 2.0, 3.0), ("weibull", 2.0, 1.5), ("normal", 1.0, 4.0), ("exp", 2.0, 0.0)):
        data = getattr(velmora, fam).rvs(b, c, size=10**6, seed=2)
        f = getattr(lib, f"{fam}_fit")
        f.restype = D
        f.argtypes = [PD, ctypes.c_int, PD, PD, PD]
        bb, cc, ll = D(), D(), D()
        t_c = median_time(lambda: f(data.ctypes.data_as(PD), len(data), ctypes.byref(bb), ctypes.byref(cc), ctypes.byref(ll)), 5)
        fit = getattr(velmora, fam).fit
        t_py = median_time(lambda: fit(data), 5)
        print(f"  {fam:8} {t_py:.4f} / {t_c:.4f} = {t_py / t_c:.3f}")

    print("fit_many of 10,000 gamma samples of 10^3 values (median seconds)")
    samples = [velmora.gamma.rvs(2.0, 3.0, size=1000, seed=100 + i) for i in range(10000)]
    t1 = median_time(lambda: velmora.fit_many(samples, "gamma", threads=1), 3)
    t8 = median_time(lambda: velmora.fit_many(samples, "gamma", threads=8), 3)
    print(f"  1 thread {t1:.3f}, 8 threads {t8:.3f}: {t1 / t8:.2f}x on {os.cpu_count()} cores")
    try:
        from scipy import stats
    except ImportError:
        print("  (SciPy is not installed: no comparison)")
        return
    subset = samples[:200]
    t_sp = median_time(lambda: [stats.gamma.fit(s, floc=0) for s in subset], 3) * len(samples) / len(subset)
    print(f"  SciPy gamma.fit(floc=0) one by one: {t_sp:.2f} (from {len(subset)} samples): "
          f"{t_sp / t1:.1f}x the package on 1 thread, {t_sp / t8:.1f}x on 8")


if __name__ == "__main__":
    main()
