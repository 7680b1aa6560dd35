"""Conversions of the caller's arguments, with the errors a numpy user expects."""

import numpy as np


def operand(value, name):
    """An argument of a vectorised function as a float64 array (scalars 0-d)."""
    a = np.asarray(value)
    if a.dtype.kind not in "biuf":
        raise TypeError(f"{name} must be real numbers, not {a.dtype}")
    return a.astype(np.float64, copy=False)


def sample(value, name="data"):
    """A sample as a contiguous 1-D float64 array.  Values that are not
    finite and empty samples are refused by the extension, which names the
    first such value without a pass in Python."""
    a = np.asarray(value)
    if a.dtype.kind not in "iuf":
        raise TypeError(f"{name} must be a 1-D array of real numbers, not of {a.dtype}")
    if a.ndim != 1:
        raise ValueError(f"{name} must be 1-D, not {a.ndim}-D with shape {a.shape}")
    return np.ascontiguousarray(a, dtype=np.float64)


def real(value, name):
    """A scalar argument as a float."""
    a = np.asarray(value)
    if a.ndim != 0 or a.dtype.kind not in "iuf":
        raise TypeError(f"{name} must be a real number, not {value!r}")
    return float(a)


def count(value, name):
    """A whole-number scalar argument as an int."""
    a = np.asarray(value)
    if a.ndim != 0 or a.dtype.kind not in "iu":
        raise TypeError(f"{name} must be an integer, not {value!r}")
    return int(a)


def threads(value):
    """A thread count: None for one per core."""
    if value is None:
        return 0
    n = count(value, "threads")
    if n < 1:
        raise ValueError(f"threads must be at least 1, not {n}")
    return n


def seed(value):
    """A generator seed in [0, 2**64)."""
    if value is None:
        import secrets

        return secrets.randbits(64)
    s = count(value, "seed")
    if not 0 <= s < 2**64:
        raise ValueError(f"seed must be in [0, 2**64), not {s}")
    return s
