"""A test case with its own scratch directory, removed after each test."""
import os
import shutil
import tempfile
import unittest


class ScratchDirCase(unittest.TestCase):
    prefix = "e2e-"

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix=self.prefix)
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def read(self, name):
        """The bytes of a file of the scratch directory (or of any path)."""
        with open(self.path(name), "rb") as f:
            return f.read()

    def write(self, name, content):
        """Writes text or bytes to a file of the scratch directory and returns its path."""
        path = self.path(name)
        with open(path, "wb") as f:
            f.write(content.encode() if isinstance(content, str) else content)
        return path
