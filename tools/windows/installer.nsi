; Quorvanel's Windows installer, made by tools/windows/build.sh with NSIS:
;   makensis -DVERSION=1.0.0.0 -DSTAGE=<folder of the programs> -DFILES=<files.nsh> -DOUTFILE=<setup.exe>
; Installs for the current user, without administrator rights, into %LOCALAPPDATA%\Programs\Quorvanel:
; the programs, a Start menu entry, and "Open with" for .bmp and .dib. The uninstaller removes exactly
; what was installed (the list in FILES, made from the staged folder) and every registry entry added.
; Silent: setup.exe /S, and uninstall.exe /S.
Unicode true
Target amd64-unicode  ; a 64-bit installer for the 64-bit programs (Windows 10 and 11 on x86-64)
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define PRODUCT "Quorvanel"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvanel"
!define APPLICATION_KEY "Software\Classes\Applications\quorvanel.exe"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Quorvanel"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1034 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1034 "FileDescription" "Instalador de Quorvanel"
VIAddVersionKey /LANG=1034 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1034 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1034 "CompanyName" "Equipo Quorvanel"
VIAddVersionKey /LANG=1034 "LegalCopyright" "Equipo Quorvanel"

!include "MUI2.nsh"
!define MUI_ICON "${STAGE}\quorvanel.ico"
!define MUI_UNICON "${STAGE}\quorvanel.ico"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Spanish"

Section "Quorvanel"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Quorvanel.lnk" "$INSTDIR\quorvanel.exe"

  ; "Open with" for bitmaps: the program as an application that opens them, listed for both endings.
  WriteRegStr HKCU "${APPLICATION_KEY}" "FriendlyAppName" "Quorvanel"
  WriteRegStr HKCU "${APPLICATION_KEY}\shell\open\command" "" '"$INSTDIR\quorvanel.exe" "%1"'
  WriteRegStr HKCU "${APPLICATION_KEY}\SupportedTypes" ".bmp" ""
  WriteRegStr HKCU "${APPLICATION_KEY}\SupportedTypes" ".dib" ""
  WriteRegStr HKCU "Software\Classes\.bmp\OpenWithList\quorvanel.exe" "" ""
  WriteRegStr HKCU "Software\Classes\.dib\OpenWithList\quorvanel.exe" "" ""

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Quorvanel"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Equipo Quorvanel"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quorvanel.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\Quorvanel.lnk"
  DeleteRegKey HKCU "${APPLICATION_KEY}"
  DeleteRegKey HKCU "Software\Classes\.bmp\OpenWithList\quorvanel.exe"
  DeleteRegKey HKCU "Software\Classes\.dib\OpenWithList\quorvanel.exe"
  ; The endings' keys stay when anything else is in them.
  DeleteRegKey /ifempty HKCU "Software\Classes\.bmp\OpenWithList"
  DeleteRegKey /ifempty HKCU "Software\Classes\.bmp"
  DeleteRegKey /ifempty HKCU "Software\Classes\.dib\OpenWithList"
  DeleteRegKey /ifempty HKCU "Software\Classes\.dib"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; Only the files installed, so that nothing the user put in the folder is lost.
  !include "${FILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
