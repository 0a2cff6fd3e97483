#!/usr/bin/python3
"""Checks the Windows executables as Windows would read them (python3-pefile):
subsystem, the icon group IDI_ICON, an asInvoker manifest, the version
resource, and that every DLL they load lies beside them or comes with Windows.

    scripts/pe-check.py VERSION FOLDER    (FOLDER holds Skelvo.exe, skelvo-cli.exe and the DLLs)
"""
import os
import sys

import pefile

SUBSYSTEMS = {"Skelvo.exe": pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"],
              "skelvo-cli.exe": pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_CUI"]}
RT_ICON_GROUP = pefile.RESOURCE_TYPE["RT_GROUP_ICON"]
RT_MANIFEST = pefile.RESOURCE_TYPE["RT_MANIFEST"]
# What every Windows has; anything else must be shipped.
SYSTEM_DLLS = {
    "advapi32.dll", "authz.dll", "bcrypt.dll", "comdlg32.dll", "crypt32.dll", "d3d11.dll", "d3d9.dll",
    "dnsapi.dll", "dwmapi.dll", "dwrite.dll", "dxgi.dll", "gdi32.dll", "imm32.dll", "iphlpapi.dll",
    "kernel32.dll", "msvcrt.dll", "mpr.dll", "netapi32.dll", "ntdll.dll", "ole32.dll", "oleaut32.dll",
    "secur32.dll", "setupapi.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "userenv.dll", "uxtheme.dll",
    "version.dll", "winmm.dll", "ws2_32.dll", "wtsapi32.dll", "ncrypt.dll", "normaliz.dll", "shcore.dll",
    "d2d1.dll", "dcomp.dll", "wininet.dll", "winhttp.dll", "winspool.drv", "comctl32.dll",
}


def resources(pe, type_id):
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        return []
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.id == type_id:
            return entry.directory.entries
    return []


def data_of(pe, entry):
    leaf = entry.directory.entries[0].data.struct
    return pe.get_data(leaf.OffsetToData, leaf.Size)


def check_exe(path, version, problems):
    name = os.path.basename(path)
    pe = pefile.PE(path)
    if pe.FILE_HEADER.Machine != pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"]:
        problems.append(f"{name}: not a 64-bit program")
    if pe.OPTIONAL_HEADER.Subsystem != SUBSYSTEMS[name]:
        problems.append(f"{name}: subsystem {pe.OPTIONAL_HEADER.Subsystem}, expected {SUBSYSTEMS[name]}")
    icons = [str(e.name) for e in resources(pe, RT_ICON_GROUP) if e.name is not None]
    if "IDI_ICON" not in icons:
        problems.append(f"{name}: no icon group IDI_ICON (has {icons})")
    manifests = [data_of(pe, e) for e in resources(pe, RT_MANIFEST)]
    if len(manifests) != 1 or b'level="asInvoker"' not in manifests[0]:
        problems.append(f"{name}: no single asInvoker manifest")
    strings = {}
    for info in getattr(pe, "FileInfo", []):
        for block in info:
            for table in getattr(block, "StringTable", []):
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    for key in ("FileVersion", "ProductVersion"):
        if strings.get(key) != version:
            problems.append(f"{name}: {key} {strings.get(key)!r}, expected {version!r}")
    fixed = pe.VS_FIXEDFILEINFO[0] if getattr(pe, "VS_FIXEDFILEINFO", None) else None
    wanted = [int(part) for part in version.split(".")] + [0]
    if fixed is None or [fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF,
                         fixed.FileVersionLS >> 16, fixed.FileVersionLS & 0xFFFF] != wanted:
        problems.append(f"{name}: fixed file version does not say {version}")
    print(f"{name}: subsystem {pe.OPTIONAL_HEADER.Subsystem}, icon groups {icons}, "
          f"version {strings.get('FileVersion')}, {len(manifests)} manifest(s)")


def check_imports(folder, problems):
    shipped = {f.lower() for f in os.listdir(folder)}
    for root, _, files in os.walk(folder):
        for f in files:
            if not f.lower().endswith((".exe", ".dll")):
                continue
            pe = pefile.PE(os.path.join(root, f), fast_load=True)
            pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"]])
            for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []):
                dll = entry.dll.decode().lower()
                if dll in shipped or dll in SYSTEM_DLLS or dll.startswith("api-ms-win-"):
                    continue
                problems.append(f"{os.path.relpath(os.path.join(root, f), folder)} loads {dll}, which is not shipped")


def main():
    version, folder = sys.argv[1], sys.argv[2]
    problems = []
    for name in SUBSYSTEMS:
        check_exe(os.path.join(folder, name), version, problems)
    check_imports(folder, problems)
    for p in problems:
        print("pe-check:", p, file=sys.stderr)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
