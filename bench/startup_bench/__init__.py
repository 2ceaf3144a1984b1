"""Helpers for run_startup_bench.py: desktop, stand-in server, process trees, programs, report."""
