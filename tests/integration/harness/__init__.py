"""Helpers for the GUI integration tests: X display, stand-in server, launched programs, windows,
screenshots and drags. The pytest fixtures that tie them together are in ../conftest.py."""
