"""The bench as a step of a labgrid job: the board's address from the target's NetworkSerialPort.

Run by labgrid's pytest plugin in the folder that holds rand10mb.bin:
  pytest-3 --lg-env ENVIRONMENT.yaml --junitxml=REPORT.xml tests/remote/labgrid_job.py
SIM_CRC32 names the program (default: build/release/sim_crc32 in the project folder).
"""
import os
import subprocess
import xml.etree.ElementTree as ElementTree

from labgrid.resource import NetworkSerialPort

project = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def test_the_three_stages_agree(target):
    port = target.get_resource(NetworkSerialPort)
    program = os.environ.get("SIM_CRC32", os.path.join(project, "build/release/sim_crc32"))
    environment = dict(os.environ, SIM_CRC32_PORT=f"rfc2217://{port.host}:{port.port}")
    run = subprocess.run([program, "+junit"], env=environment, capture_output=True, text=True, timeout=600)
    errors = run.stderr.strip().splitlines()
    verdict = errors[-1] if errors else f"no verdict, status {run.returncode}"
    report = ElementTree.parse("logs/results.xml").getroot()
    failed = [case.get("name") for case in report.iter("testcase")
              if case.find("failure") is not None or case.find("error") is not None]
    assert run.returncode == 0 and not failed, verdict
