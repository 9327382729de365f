"""Exceptions: one class per non-zero status of the library."""

from ._names import status_name


class Error(Exception):
    """A library call returned a non-zero status."""

    status = None

    def __init__(self, function, entry_point, status):
        self.function = function
        self.entry_point = entry_point
        self.status = status
        super().__init__(f"{function}: {entry_point} returned {status} ({status_name(status)})")


class InvalidParameter(Error, ValueError):
    status = 1


class OutOfMemory(Error, MemoryError):
    status = 2


class NullReference(Error):
    status = 3


class NotSingleChannel(Error):
    status = 4


class UnsupportedChannels(Error):
    status = 5


class LibraryError(ImportError):
    """The shared library could not be found, loaded or is not the expected version."""


_BY_STATUS = {c.status: c for c in (InvalidParameter, OutOfMemory, NullReference, NotSingleChannel,
                                    UnsupportedChannels)}


def raise_for(function, entry_point, status):
    if status:
        cls = _BY_STATUS.get(status, Error)
        raise cls(function, entry_point, status)
