; The Windows installer of KELO Vostrel Factory Reset, built on Linux with
; makensis by scripts/package/make-windows-installer.sh, which defines
;   VERSION   the program's version (2.0.0)
;   EXE       the built kelo-factory-reset.exe
;   CLI       the built kelo-reset.exe, the reset from a terminal
;   LOADER    WebView2Loader.dll (x64), shipped beside the executable
;   FIRMWARE  the folder holding setup.bin, program.bin and their SHA256SUMS
;   OUTFILE   the installer to write
; It installs for the user who runs it, without administrator rights, into
; the user's own programs folder. The drivers folder under the user's local
; application data ("KELO Vostrel Factory Reset\drivers") belongs to the
; driver package: neither the installer nor the uninstaller goes near it,
; and the uninstaller removes only the files listed here.

Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define PRODUCT "KELO Vostrel Factory Reset"
!define COMPANY "Halvik Quarn"
!define APP_ID "com.halvikquarn.KeloFactoryReset"
!define PROGRAM "kelo-factory-reset.exe"
!define TERMINAL_PROGRAM "kelo-reset.exe"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_ID}"
; The Evergreen WebView2 Runtime registers itself under this client id.
!define WEBVIEW2_CLIENT "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define WEBVIEW2_DOWNLOAD "https://developer.microsoft.com/microsoft-edge/webview2/"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

; The installer's own version record.
VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "© ${COMPANY}"

!define MUI_ICON "kelo-factory-reset.ico"
!define MUI_UNICON "kelo-factory-reset.ico"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAM}"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The program's two languages; the user's own picks one.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Italian"

LangString WebView2Missing ${LANG_ENGLISH} \
  "The Microsoft Edge WebView2 Runtime is not installed on this computer. ${PRODUCT} needs it to show its window.$\r$\n$\r$\nWindows 11 brings it; on Windows 10 it comes with Microsoft Edge updates, or install the Evergreen WebView2 Runtime from Microsoft:$\r$\n${WEBVIEW2_DOWNLOAD}"
LangString WebView2Missing ${LANG_ITALIAN} \
  "Microsoft Edge WebView2 Runtime non è installato su questo computer. ${PRODUCT} ne ha bisogno per mostrare la sua finestra.$\r$\n$\r$\nWindows 11 lo include; su Windows 10 arriva con gli aggiornamenti di Microsoft Edge, oppure installa Evergreen WebView2 Runtime di Microsoft:$\r$\n${WEBVIEW2_DOWNLOAD}"

; Writes a line to standard output when there is one (a silent install
; whose output is redirected), so that a script learns what a dialog would
; have said. A windowed run has none and writes nothing.
!macro WriteStandardOutput text
  Push $0
  Push $1
  Push $2
  StrCpy $1 "${text}$\r$\n"
  StrLen $2 $1
  System::Call 'kernel32::GetStdHandle(i -11) p .r0'
  ${If} $0 P<> 0
  ${AndIf} $0 P<> -1
    System::Call 'kernel32::WriteFile(p r0, m r1, i r2, *i 0, p 0)'
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
!macroend

; Leaves the runtime's version on the stack, or "" when it is not there.
; Per machine it is in the 32-bit view of the registry, per user in HKCU;
; a version "0.0.0.0" is what an uninstalled runtime leaves behind.
Function FindWebView2Runtime
  Push $0
  SetRegView 32
  ReadRegStr $0 HKLM "SOFTWARE\${WEBVIEW2_CLIENT}" "pv"
  SetRegView 64
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKCU "Software\${WEBVIEW2_CLIENT}" "pv"
  ${EndIf}
  ${If} $0 == "0.0.0.0"
    StrCpy $0 ""
  ${EndIf}
  Exch $0
FunctionEnd

Section "${PRODUCT}"
  SetShellVarContext current

  SetOutPath "$INSTDIR"
  File "/oname=${PROGRAM}" "${EXE}"
  File "/oname=${TERMINAL_PROGRAM}" "${CLI}"
  File "/oname=WebView2Loader.dll" "${LOADER}"
  SetOutPath "$INSTDIR\firmware"
  File "/oname=setup.bin" "${FIRMWARE}/setup.bin"
  File "/oname=program.bin" "${FIRMWARE}/program.bin"
  File "/oname=SHA256SUMS" "${FIRMWARE}/SHA256SUMS"

  ; The shortcut starts the program in its own folder.
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${PROGRAM}" "" "$INSTDIR\${PROGRAM}" 0

  ; The entry under the user's installed programs.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"

  ; The program brings no WebView2 Runtime of its own.
  Call FindWebView2Runtime
  Pop $0
  ${If} $0 == ""
    DetailPrint "$(WebView2Missing)"
    !insertmacro WriteStandardOutput "$(WebView2Missing)"
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(WebView2Missing)" /SD IDOK
  ${Else}
    DetailPrint "Microsoft Edge WebView2 Runtime $0"
    !insertmacro WriteStandardOutput "Microsoft Edge WebView2 Runtime $0"
  ${EndIf}
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\firmware\setup.bin"
  Delete "$INSTDIR\firmware\program.bin"
  Delete "$INSTDIR\firmware\SHA256SUMS"
  Delete "$INSTDIR\${PROGRAM}"
  Delete "$INSTDIR\${TERMINAL_PROGRAM}"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\${UNINSTALLER}"
  ; Only when empty: a file the user put there stays, with its folders.
  RMDir "$INSTDIR\firmware"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
