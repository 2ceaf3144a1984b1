"""The test CA that the suite makes the system trust is worth nothing outside loopback: critical name
constraints confine it, its key exists nowhere, and the certificates made with it behave as the
suite needs them to."""

import subprocess
from pathlib import Path

import pytest

MACHINE_SET = Path("/var/lib/tallygrove-test-pki")


def verify(pki, cert, *extra):
    """openssl verify of cert against the test CA alone; returns (passed, output)."""
    result = subprocess.run(["openssl", "verify", "-purpose", "sslserver", "-CAfile", pki / "ca.crt", *extra,
                             pki / cert], capture_output=True, text=True)
    return result.returncode == 0, result.stdout + result.stderr


def test_ca_is_confined_to_loopback_names_by_critical_constraints(build_config):
    text = subprocess.run(["openssl", "x509", "-in", build_config.pki_dir / "ca.crt", "-noout", "-ext",
                           "nameConstraints"], capture_output=True, text=True, check=True).stdout
    lines = [line.strip() for line in text.splitlines()]
    assert lines[0] == "X509v3 Name Constraints: critical", text
    assert lines[1:] == ["Permitted:", "DNS:localhost", "IP:127.0.0.1/255.255.255.255",
                         "IP:0:0:0:0:0:0:0:1/FFFF:FFFF:FFFF:FFFF:FFFF:FFFF:FFFF:FFFF"], text


@pytest.mark.parametrize("cert, host, passes, reason", [
    # The stand-in's certificate, for each of its names.
    ("localhost.crt", "localhost", True, None),
    ("localhost.crt", "127.0.0.1", True, None),
    ("localhost.crt", "::1", True, None),
    # Inside the constraints: the chain holds, only the host check fails.
    ("wrong-localhost.crt", None, True, None),
    ("wrong-localhost.crt", "localhost", False, "hostname mismatch"),
    # Outside the constraints: refused whatever the host.
    ("outside.crt", None, False, "permitted subtree violation"),
])
def test_certificates_verify_as_the_suite_needs(build_config, cert, host, passes, reason):
    extra = []
    if host is not None:
        extra = ["-verify_ip", host] if host[0].isdigit() or ":" in host else ["-verify_hostname", host]
    passed, output = verify(build_config.pki_dir, cert, *extra)
    assert passed == passes, output
    if reason:
        assert reason in output, output


def test_the_ca_key_exists_nowhere(build_config):
    folders = [build_config.pki_dir] + ([MACHINE_SET] if MACHINE_SET.is_dir() else [])
    for folder in folders:
        assert not (folder / "ca.key").exists(), folder
        # No key in the folder belongs to the CA.
        ca_key = subprocess.run(["openssl", "x509", "-in", folder / "ca.crt", "-noout", "-pubkey"],
                                capture_output=True, text=True, check=True).stdout
        for key in folder.glob("*.key"):
            public = subprocess.run(["openssl", "pkey", "-in", key, "-pubout"], capture_output=True, text=True,
                                    check=True).stdout
            assert public != ca_key, key
