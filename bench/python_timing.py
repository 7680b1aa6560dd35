#!/usr/bin/env python3
"""Times the Python package against the library it wraps, and fit_many
against SciPy.  Run with the system's python3 on a build tree:

    PYTHONPATH=build/python /usr/bin/python3 bench/python_timing.py build/lib/libvelmora.so

It reports, for the vectorised functions and the fits, the least disturbed
of runs taken in turn and the median ratio of runs taken one after the
other:
  - pdf and logpdf on 10^6 values, against a C loop over the same function
    (compiled here with cc against the library) writing into the same array;
  - every family's fit on 10^6 values, against the C call through ctypes
    (its lines captured, as the package captures them);
  - fit_many of 10,000 samples of 10^3 values on 1 and 8 threads, and SciPy
    fitting the same samples one by one (timed on a subset), alone and doing
    the same work as a velmora fit.
These are measurements, not tests.
"""
import ctypes
import os
import statistics
import subprocess
import sys
import tempfile
import time
import warnings

import numpy as np

import velmora

C_LOOP = r"""
#include <velmora.h>
void loop(dist_pdf_fn f, const double *x, long n, double b, double c, double *out) {
    for (long i = 0; i < n; ++i) out[i] = f(x[i], b, c);
}
"""


# A law per family to draw the fitted samples from: (b, c).
FIT_LAWS = {
    "exp": (2.0, 0.0), "gamma": (2.0, 3.0), "chi": (3.0, 0.0), "chisqr": (4.0, 0.0), "chisqrgen": (4.0, 2.0),
    "invchisqr": (5.0, 0.0), "normal": (1.0, 4.0), "rice": (1.0, 4.0), "lognormal": (0.0, 1.0),
    "laplace": (0.0, 1.0), "uniform": (0.0, 1.0), "rayleigh": (1.0, 0.0), "maxwell": (1.0, 0.0),
    "pareto": (1.0, 3.0), "invgauss": (1.0, 2.0), "recinvgauss": (1.0, 2.0), "cauchy": (0.0, 1.0),
    "logistic": (0.0, 1.0), "EVD": (0.0, 1.0), "weibull": (2.0, 1.5), "invgamma": (2.0, 3.0),
    "beta": (2.0, 3.0), "betaprime": (2.0, 3.0), "betasym": (2.0, 0.0), "binomial": (20.0, 0.3),
    "negbinom": (5.0, 0.4), "vonmises": (1.0, 2.0),
}


def quiet_call(lib, call):
    """The C call with the library's lines captured (and dropped), as the
    package runs it, so that both write nothing."""
    lib.velmora_capture_begin()
    call()
    lib.velmora_capture_free(lib.velmora_capture_end())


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
    lib.velmora_capture_end.restype = ctypes.c_void_p
    lib.velmora_capture_free.argtypes = [ctypes.c_void_p]
    PD = ctypes.POINTER(ctypes.c_double)
    with tempfile.TemporaryDirectory() as tmp:
        loop = c_loop_library(libpath, tmp)
        loop.loop.argtypes = [ctypes.c_void_p, PD, ctypes.c_long, ctypes.c_double, ctypes.c_double, PD]
        x = velmora.gamma.rvs(2.0, 3.0, size=10**6, seed=1)
        out = np.empty_like(x)
        print("pdf and logpdf on 10^6 values (best seconds; package / C loop)")
        for fam, b, c in (("gamma", 2.0, 3.0), ("normal", 1.0, 4.0), ("weibull", 2.0, 1.5)):
            for op, cname in (("pdf", "pdf"), ("logpdf", "lnpdf")):
                fn = ctypes.cast(getattr(lib, f"{fam}_{cname}"), ctypes.c_void_p)
                method = getattr(getattr(velmora, fam), op)
                # In turn, as for the fits below.
                t_c, t_py = [], []
                for _ in range(15):
                    t_c.append(median_time(
                        lambda: loop.loop(fn, x.ctypes.data_as(PD), len(x), b, c, out.ctypes.data_as(PD)), 1))
                    t_py.append(median_time(lambda: method(x, b, c), 1))
                paired = statistics.median(p / q for p, q in zip(t_py, t_c))
                t_c, t_py = min(t_c), min(t_py)
                print(f"  {fam:8} {op:7} {t_py:.5f} / {t_c:.5f} = {t_py / t_c:.3f}   (median of paired runs {paired:.3f})")

    print("fit on 10^6 values, every family (best seconds; package / C call)")
    D = ctypes.c_double
    for fam, (b, c) in FIT_LAWS.items():
        data = getattr(velmora, fam).rvs(b, c, size=10**6, seed=2)
        f = getattr(lib, f"{fam}_fit")
        f.restype = D
        f.argtypes = [PD, ctypes.c_int, PD, PD, PD]
        bb, cc, ll = D(), D(), D()
        fit = getattr(velmora, fam).fit
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", velmora.ConvergenceWarning)
            # The two timed in turn, the least disturbed run of each kept, so
            # that other work on the machine reaches both alike.
            t_c, t_py = [], []
            for _ in range(15):
                t_c.append(median_time(lambda: quiet_call(
                    lib, lambda: f(data.ctypes.data_as(PD), len(data), ctypes.byref(bb), ctypes.byref(cc),
                                   ctypes.byref(ll))), 1))
                t_py.append(median_time(lambda: fit(data), 1))
        paired = statistics.median(p / c for p, c in zip(t_py, t_c))
        t_c, t_py = min(t_c), min(t_py)
        print(f"  {fam:12} {t_py:.4f} / {t_c:.4f} = {t_py / t_c:.3f}   (median of paired runs {paired:.3f})",
              flush=True)

    print("fit_many of 10,000 gamma samples of 10^3 values (best seconds)")
    samples = [velmora.gamma.rvs(2.0, 3.0, size=1000, seed=100 + i) for i in range(10000)]
    t1, t8 = [], []
    for _ in range(5):  # in turn, the least disturbed run kept, as for the fits above
        t1.append(median_time(lambda: velmora.fit_many(samples, "gamma", threads=1), 1))
        t8.append(median_time(lambda: velmora.fit_many(samples, "gamma", threads=8), 1))
    t1, t8 = min(t1), min(t8)
    print(f"  1 thread {t1:.3f}, 8 threads {t8:.3f}: {t1 / t8:.2f}x on {os.cpu_count()} cores")
    try:
        from scipy import stats
    except ImportError:
        print("  (SciPy is not installed: no comparison)")
        return
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from compare_scipy import fitted, scipy_work

    subset = samples[:200]
    scale = len(samples) / len(subset)
    t_sp = median_time(lambda: [stats.gamma.fit(s, floc=0) for s in subset], 3) * scale
    print(f"  SciPy gamma.fit(floc=0) alone, one by one: {t_sp:.2f} (from {len(subset)} samples): "
          f"{t_sp / t1:.1f}x the package on 1 thread, {t_sp / t8:.1f}x on 8")
    # The same work as a velmora fit: the fit, the sample's log-likelihood and
    # the chi-square over equal-count bins.
    law_of = fitted(stats.gamma, floc=0)
    t_work = median_time(lambda: [scipy_work(law_of, s) for s in subset], 3) * scale
    print(f"  SciPy doing the same work one by one: {t_work:.2f}: "
          f"{t_work / t1:.1f}x the package on 1 thread, {t_work / t8:.1f}x on 8")


if __name__ == "__main__":
    main()
