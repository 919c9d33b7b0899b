; Installer of the framelift thumbnail handler (Debian's nsis package builds it on Linux):
;
;   makensis -DDLL32=PATH -DDLL64=PATH -DVERSION=X.Y.Z -DOUTFILE=PATH windows/installer/framelift_thumbnail.nsi
;
; On 64-bit Windows it installs the 64-bit DLL in "Program Files\framelift" (for Explorer and every
; 64-bit host) and the 32-bit DLL beside it in "Program Files\framelift\x86" (for 32-bit hosts); on
; 32-bit Windows, the 32-bit DLL alone in "Program Files\framelift". Each DLL registers itself per
; machine through the regsvr32 of its own architecture, so that each writes its own registry view.
; The uninstaller unregisters both and removes every file and key the installer made. Both run
; silently with /S; a registration that fails makes the installer fail (exit code 2).
Unicode true
!include LogicLib.nsh
!include x64.nsh

!ifndef DLL32 | DLL64 | VERSION | OUTFILE
  !error "define DLL32, DLL64, VERSION and OUTFILE"
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\framelift-thumbnail"

Name "framelift thumbnail handler"
OutFile "${OUTFILE}"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show

Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  ${If} ${RunningX64}
    SetRegView 64
    StrCpy $INSTDIR "$PROGRAMFILES64\framelift"
  ${Else}
    StrCpy $INSTDIR "$PROGRAMFILES\framelift"
  ${EndIf}
FunctionEnd

Function un.onInit
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
FunctionEnd

; Registers DLL with regsvr32 and fails the installation when that fails.
!macro Register DLL
  ExecWait '"$SYSDIR\regsvr32.exe" /s "${DLL}"' $0
  ${If} $0 != 0
    DetailPrint "regsvr32 ${DLL} failed: $0"
    SetErrorLevel 2
    Abort "regsvr32 ${DLL} failed"
  ${EndIf}
!macroend

Section "framelift thumbnail handler"
  SetOutPath "$INSTDIR"
  ${If} ${RunningX64}
    File "/oname=framelift_thumbnail.dll" "${DLL64}"
    SetOutPath "$INSTDIR\x86"
    File "/oname=framelift_thumbnail.dll" "${DLL32}"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    ; The 64-bit regsvr32 is in System32 only while file system redirection is off.
    ${DisableX64FSRedirection}
    !insertmacro Register "$INSTDIR\framelift_thumbnail.dll"
    ${EnableX64FSRedirection}
    !insertmacro Register "$INSTDIR\x86\framelift_thumbnail.dll"
  ${Else}
    File "/oname=framelift_thumbnail.dll" "${DLL32}"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    !insertmacro Register "$INSTDIR\framelift_thumbnail.dll"
  ${EndIf}
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "framelift thumbnail handler"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "framelift"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  ; Unregistering goes on past a failure, so that whatever can be removed is.
  ${If} ${RunningX64}
    ${DisableX64FSRedirection}
    ExecWait '"$SYSDIR\regsvr32.exe" /s /u "$INSTDIR\framelift_thumbnail.dll"'
    ${EnableX64FSRedirection}
    ExecWait '"$SYSDIR\regsvr32.exe" /s /u "$INSTDIR\x86\framelift_thumbnail.dll"'
    Delete /REBOOTOK "$INSTDIR\x86\framelift_thumbnail.dll"
    RMDir /REBOOTOK "$INSTDIR\x86"
  ${Else}
    ExecWait '"$SYSDIR\regsvr32.exe" /s /u "$INSTDIR\framelift_thumbnail.dll"'
  ${EndIf}
  ; A host that still has the DLL loaded keeps it until the next restart.
  Delete /REBOOTOK "$INSTDIR\framelift_thumbnail.dll"
  Delete "$INSTDIR\uninstall.exe"
  RMDir /REBOOTOK "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
