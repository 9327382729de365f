"""Finding, loading and checking the shared library."""

import ctypes
import json
import os
import struct
import threading

from ._errors import LibraryError

MAJOR = 0
ENVIRONMENT = "TESSARY_LIBRARY"

if os.name == "nt":
    FILE_NAME = "Tessary.dll"
    _Loader = ctypes.WinDLL  # the 32-bit DLL's entry points remove their own arguments
else:
    FILE_NAME = f"libtessary.so.{MAJOR}"
    _Loader = ctypes.CDLL

_u8p = ctypes.c_void_p
_i32 = ctypes.c_int32
_f32 = ctypes.c_float
_HEAD = [_u8p, _u8p, _u8p, _i32, _i32, _i32]  # Src, Dest, Alpha, Width, Height, Stride

PROTOTYPES = {
    "VX_GetCurveTable": (None, [_i32, _u8p]),
    "VX_GetAlphaChannel": (_i32, [_u8p, _u8p, _i32, _i32, _i32]),
    "VX_FillWithColor": (_i32, _HEAD + [_i32] * 5),
    "VX_DropShadow": (_i32, _HEAD + [_i32] * 5 + [_f32] + [_i32] * 4 + [_u8p]),
    "VX_InnerShadow": (_i32, _HEAD + [_i32] * 5 + [_f32] + [_i32] * 4 + [_u8p]),
    "VX_Gloss": (_i32, _HEAD + [_i32] * 5 + [_f32] + [_i32] * 3 + [_u8p]),
    "VX_Stroke": (_i32, _HEAD + [_i32] * 10 + [_u8p]),
    "VX_FillWithGradient": (_i32, _HEAD + [_i32, _i32, _f32] + [_i32] * 6),
    "VX_FillWithPattern": (_i32, _HEAD + [_i32, _i32, _u8p, _i32, _i32, _i32, _i32]),
    "VX_BevelAndEmboss": (_i32, _HEAD + [_i32, _i32, _f32, _f32] + [_i32] * 11),
}


class Library:
    """The loaded library: its path and its ten entry points with their prototypes."""

    def __init__(self, handle, path, version=None):
        self.handle = handle
        self.path = path
        self.version = version  # "0.1.0", as the file states it, or None
        self.curves = {}
        for name, (restype, argtypes) in PROTOTYPES.items():
            function = getattr(handle, name)
            function.restype = restype
            function.argtypes = argtypes
            setattr(self, name, function)

    def __repr__(self):
        return f"<tessary library {self.path}>"


_lock = threading.Lock()
_current = None


def _elf_sections(data):
    """(byte order, word size, section headers) of an ELF file, or None."""
    if data[:4] != b"\x7fELF" or data[4] not in (1, 2) or data[5] not in (1, 2):
        return None
    wide = data[4] == 2
    e = "<" if data[5] == 1 else ">"
    if wide:
        (shoff,) = struct.unpack_from(e + "Q", data, 0x28)
        shentsize, shnum = struct.unpack_from(e + "HH", data, 0x3A)
        section = e + "IIQQQQIIQQ"
    else:
        (shoff,) = struct.unpack_from(e + "I", data, 0x20)
        shentsize, shnum = struct.unpack_from(e + "HH", data, 0x2E)
        section = e + "IIIIIIIIII"
    headers = [struct.unpack_from(section, data, shoff + i * shentsize) for i in range(shnum)]
    return e, wide, headers


def _elf_soname(data):
    """DT_SONAME of an ELF shared object's bytes, or None."""
    parsed = _elf_sections(data)
    if parsed is None:
        return None
    e, wide, headers = parsed
    entry = e + ("qQ" if wide else "iI")
    for _, kind, _, _, offset, size, link, _, _, _ in headers:
        if kind != 6:  # SHT_DYNAMIC
            continue
        strings = headers[link][4]
        step = struct.calcsize(entry)
        for at in range(offset, offset + size, step):
            tag, value = struct.unpack_from(entry, data, at)
            if tag == 0:
                break
            if tag == 14:  # DT_SONAME
                end = data.index(b"\0", strings + value)
                return data[strings + value:end].decode("ascii", "replace")
    return None


_PACKAGE_NOTE = 0xCAFE1A7E  # the FDO package metadata note: owner "FDO", a JSON description


def _elf_package_version(data):
    """The version in an ELF file's package metadata note (.note.package), or None."""
    parsed = _elf_sections(data)
    if parsed is None:
        return None
    e, _, headers = parsed
    for _, kind, _, _, offset, size, _, _, _, _ in headers:
        if kind != 7:  # SHT_NOTE
            continue
        at, end = offset, offset + size
        while at + 12 <= end:
            name_size, desc_size, note_type = struct.unpack_from(e + "III", data, at)
            name_at = at + 12
            desc_at = name_at + (name_size + 3) // 4 * 4
            if note_type == _PACKAGE_NOTE and data[name_at:name_at + name_size].rstrip(b"\0") == b"FDO":
                try:
                    described = json.loads(data[desc_at:desc_at + desc_size].rstrip(b"\0").decode("utf-8"))
                except ValueError:
                    return None
                version = described.get("version") if isinstance(described, dict) else None
                return version if isinstance(version, str) else None
            at = desc_at + (desc_size + 3) // 4 * 4
    return None


def _windows_file_version(path):
    """The file version of a DLL's version resource, "MAJOR.MINOR.PATCH", or None."""
    version = ctypes.WinDLL("version")
    size = version.GetFileVersionInfoSizeW(path, None)
    if not size:
        return None
    info = ctypes.create_string_buffer(size)
    if not version.GetFileVersionInfoW(path, 0, size, info):
        return None
    fixed = ctypes.c_void_p()
    length = ctypes.c_uint()
    if not version.VerQueryValueW(info, "\\", ctypes.byref(fixed), ctypes.byref(length)) or length.value < 52:
        return None
    # VS_FIXEDFILEINFO: signature, struct version, then dwFileVersionMS and dwFileVersionLS.
    most, least = struct.unpack_from("<II", ctypes.string_at(fixed.value, 16), 8)
    return f"{most >> 16}.{most & 0xFFFF}.{least >> 16}"


def _version_of(path, data):
    """The version the library file itself states: its package note (Linux) or version resource (Windows);
    failing that, the version in its real file name (libtessary.so.MAJOR.MINOR.PATCH)."""
    if os.name == "nt":
        return _windows_file_version(path)
    found = _elf_package_version(data)
    if found:
        return found
    name = os.path.basename(os.path.realpath(path))
    prefix = "libtessary.so."
    if name.startswith(prefix) and name[len(prefix):].count(".") == 2:
        return name[len(prefix):]
    return None


def _loaded_path(handle, symbol="VX_GetCurveTable"):
    """The file the system loader picked for a handle opened by name (found through one of its symbols)."""
    if os.name == "nt":
        buffer = ctypes.create_unicode_buffer(32768)
        ctypes.windll.kernel32.GetModuleFileNameW(ctypes.c_void_p(handle._handle), buffer, len(buffer))
        return buffer.value

    class DlInfo(ctypes.Structure):
        _fields_ = [("dli_fname", ctypes.c_char_p), ("dli_fbase", ctypes.c_void_p),
                    ("dli_sname", ctypes.c_char_p), ("dli_saddr", ctypes.c_void_p)]

    dladdr = ctypes.CDLL(None).dladdr
    dladdr.argtypes = [ctypes.c_void_p, ctypes.POINTER(DlInfo)]
    info = DlInfo()
    address = ctypes.cast(getattr(handle, symbol), ctypes.c_void_p).value
    if not dladdr(address, ctypes.byref(info)) or not info.dli_fname:
        return None
    return os.fsdecode(info.dli_fname)


def _open(target):
    """Loads and checks one candidate; returns a Library or raises OSError/LibraryError."""
    handle = _Loader(target)
    missing = [name for name in PROTOTYPES if not hasattr(handle, name)]
    if missing:
        raise LibraryError(f"not this library's version {MAJOR}: missing {', '.join(missing)}")
    path = target if os.sep in target or (os.altsep and os.altsep in target) else _loaded_path(handle)
    path = os.path.abspath(path) if path else target
    data = b""
    if os.name != "nt":
        with open(path, "rb") as f:
            data = f.read()
        soname = _elf_soname(data)
        if soname != FILE_NAME:
            raise LibraryError(f"its soname is {soname or 'missing'}, this package needs {FILE_NAME}")
    elif os.path.basename(path).lower() != FILE_NAME.lower():
        raise LibraryError(f"its name is {os.path.basename(path)}, this package needs {FILE_NAME}")
    return Library(handle, path, _version_of(path, data))


def _failure(tried):
    lines = "\n".join(f"  {where}: {why}" for where, why in tried)
    return LibraryError(f"tessary: cannot use the Tessary library {FILE_NAME}; tried, in order:\n{lines}\n"
                        f"set {ENVIRONMENT} to the library file or call tessary.load(path)")


def _attempt(where, target, tried):
    try:
        return _open(target)
    except (OSError, LibraryError) as exc:
        tried.append((where, str(exc) or type(exc).__name__))
        return None


def find():
    """Loads the library the way the package looks for it, without an explicit path."""
    tried = []
    value = os.environ.get(ENVIRONMENT)
    if value:
        library = _attempt(f"{ENVIRONMENT}={value}", value, tried)
        if library is None:
            raise _failure(tried)
        return library
    tried.append((ENVIRONMENT, "not set"))
    bundled = os.path.join(os.path.dirname(os.path.abspath(__file__)), FILE_NAME)
    if os.path.exists(bundled):
        library = _attempt(f"package directory {bundled}", bundled, tried)
        if library is None:
            raise _failure(tried)
        return library
    tried.append((f"package directory {bundled}", "no such file"))
    library = _attempt(f"system loader {FILE_NAME}", FILE_NAME, tried)
    if library is None:
        raise _failure(tried)
    return library


def load(path=None):
    """Uses the library at path (or searches again when path is None) for every later call.

    Returns the library's absolute path. Raises LibraryError, an ImportError, when it cannot be used.
    """
    global _current
    if path is None:
        library = find()
    else:
        path = os.fspath(path)
        tried = []
        library = _attempt(f"tessary.load({path!r})", os.path.abspath(path), tried)
        if library is None:
            raise _failure(tried)
    with _lock:
        _current = library
    return library.path


def current():
    global _current
    library = _current
    if library is None:
        with _lock:
            if _current is None:
                _current = find()
            library = _current
    return library


# ---- the styles library (libtessary-style.so.0, TessaryStyle.dll), which calls the library above

STYLE_ENVIRONMENT = "TESSARY_STYLE_LIBRARY"
STYLE_FILE_NAME = "TessaryStyle.dll" if os.name == "nt" else f"libtessary-style.so.{MAJOR}"
_cp = ctypes.c_char_p
_out = ctypes.c_void_p  # pointers to outputs, passed as ctypes.byref
STYLE_PROTOTYPES = {
    "VXS_ParseStyle": (_i32, [_cp, _i32, _out, _u8p, _i32]),
    "VXS_LoadPreset": (_i32, [_cp, _out, _u8p, _i32]),
    "VXS_PresetName": (_cp, [_i32]),
    "VXS_NewStyle": (_i32, [_out]),
    "VXS_AddEffect": (_i32, [_u8p, _cp, _out, _u8p, _i32]),
    "VXS_SetOption": (_i32, [_u8p, _i32, _cp, _cp, _u8p, _i32]),
    "VXS_GetOption": (_i32, [_u8p, _i32, _cp, _u8p, _i32, _out]),
    "VXS_CountEffects": (_i32, [_u8p, _out]),
    "VXS_SetPattern": (_i32, [_u8p, _i32, _u8p, _i32, _i32, _i32]),
    "VXS_WriteStyle": (_i32, [_u8p, _u8p, _i32, _out]),
    "VXS_GetPaddedSize": (_i32, [_u8p, _i32, _i32, _i32, _out, _out, _out, _out]),
    "VXS_Render": (_i32, [_u8p, _u8p, _i32, _i32, _i32, _u8p, _i32, _u8p, _i32, _i32, _i32, _u8p, _i32, _i32,
                          _i32, _u8p, _i32]),
    "VXS_FreeStyle": (None, [_u8p]),
    "VXS_ParseColor": (_i32, [_cp, _i32, _u8p, _u8p, _i32]),
    "VXS_DescribeEffects": (_cp, []),
    "VXS_SetThreads": (_i32, [_u8p, _i32]),
}


class StyleLibrary:
    """The loaded styles library: its path, the core library it runs on and its entry points."""

    def __init__(self, handle, path, core):
        self.handle = handle
        self.path = path
        self.core = core
        for name, (restype, argtypes) in STYLE_PROTOTYPES.items():
            function = getattr(handle, name)
            function.restype = restype
            function.argtypes = argtypes
            setattr(self, name, function)

    def __repr__(self):
        return f"<tessary styles library {self.path}>"


_style_current = None


def _open_style(target, core):
    handle = _Loader(target)
    missing = [name for name in STYLE_PROTOTYPES if not hasattr(handle, name)]
    if missing:
        raise LibraryError(f"not the styles library's version {MAJOR}: missing {', '.join(missing)}")
    path = target if os.sep in target or (os.altsep and os.altsep in target) else \
        _loaded_path(handle, "VXS_PresetName")
    path = os.path.abspath(path) if path else target
    if os.name != "nt":
        with open(path, "rb") as f:
            name = _elf_soname(f.read())
    else:
        name = os.path.basename(path)
    if (name or "").lower() != STYLE_FILE_NAME.lower():
        what = "soname" if os.name != "nt" else "name"
        raise LibraryError(f"its {what} is {name or 'missing'}, this package needs {STYLE_FILE_NAME}")
    return StyleLibrary(handle, path, core)


def find_style(core):
    """Loads the styles library: TESSARY_STYLE_LIBRARY, else beside the library in use (core), else the
    system loader. core is loaded first, so the styles library runs on it."""
    tried = []

    def attempt(where, target):
        try:
            return _open_style(target, core)
        except (OSError, LibraryError) as exc:
            tried.append((where, str(exc) or type(exc).__name__))
            return None

    def failure():
        lines = "\n".join(f"  {where}: {why}" for where, why in tried)
        return LibraryError(f"tessary: cannot use the styles library {STYLE_FILE_NAME}; tried, in order:\n"
                            f"{lines}\nset {STYLE_ENVIRONMENT} to the library file")

    value = os.environ.get(STYLE_ENVIRONMENT)
    if value:
        return attempt(f"{STYLE_ENVIRONMENT}={value}", os.path.abspath(value)) or _raise(failure())
    tried.append((STYLE_ENVIRONMENT, "not set"))
    beside = os.path.join(os.path.dirname(core.path), STYLE_FILE_NAME)
    if os.path.exists(beside):
        return attempt(f"beside {core.path}", beside) or _raise(failure())
    tried.append((f"beside {core.path}", "no such file"))
    return attempt(f"system loader {STYLE_FILE_NAME}", STYLE_FILE_NAME) or _raise(failure())


def _raise(exc):
    raise exc


def current_style():
    global _style_current
    library = _style_current
    if library is None:
        core = current()
        with _lock:
            if _style_current is None:
                _style_current = find_style(core)
            library = _style_current
    return library


_style = None  # (the library it was looked for beside, the styles library or None, why not)


def style_library():
    """The styles library for the library in use, or None when it cannot be used (style_problem() tells
    why), for the tables and the colour syntax that the effect functions take from it. Loads the library
    first if needed; looks again after tessary.load gives another library."""
    try:
        core = current()
    except LibraryError:
        return _remember(None, None, f"the library {FILE_NAME} itself cannot be used (tessary.library_path() "
                                     "tells why)")
    found = _style
    if found is not None and found[0] is core:
        return found[1]
    try:
        styles = _style_current if _style_current is not None and _style_current.core is core else None
        if styles is None:
            styles = current_style() if _style_current is None else find_style(core)
    except LibraryError as exc:
        return _remember(core, None, str(exc))
    return _remember(core, styles, None)


def _remember(core, styles, why):
    global _style
    _style = (core, styles, why)
    return styles


def style_problem():
    """Why style_library() gave None (text), or None."""
    found = _style
    return found[2] if found is not None else None
