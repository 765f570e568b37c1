; The Windows installer: for the user who runs it, without administrator
; rights, into the user's own programs folder, in Simplified Chinese.
; makensis -DVERSION=1.0 -DPROGRAM=splitmerge.exe -DSAMPLE=sample.gif
;          -DICON=splitmerge.ico -DBITMAP=installer.bmp -DOUTFILE=setup.exe splitmerge.nsi
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!define PRODUCT "澄岚文件分割合并工具"
!define PUBLISHER "澄岚"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\splitmerge"

Name "${PRODUCT} ${VERSION}"
; The program's own name where NSIS would show its own.
BrandingText "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; FOLDERID_UserProgramFiles, where programs installed for one user go. The
; folder's name is ASCII so that the sample's paths fit every code page; the
; Start menu keeps the Chinese name.
InstallDir "$LOCALAPPDATA\Programs\splitmerge"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=2052 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=2052 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=2052 "FileDescription" "${PRODUCT} 安装程序"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}.0.0"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}.0.0"
VIAddVersionKey /LANG=2052 "LegalCopyright" "${PUBLISHER}"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
; The program's icon where NSIS would show its own picture (drawn by the
; windows_icon target of the Linux build, beside the icon file).
!define MUI_WELCOMEFINISHPAGE_BITMAP "${BITMAP}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${BITMAP}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\splitmerge.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section
  SetOutPath "$INSTDIR"
  File "/oname=splitmerge.exe" "${PROGRAM}"
  File "/oname=sample.gif" "${SAMPLE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; The shortcut starts the program in the folder that is current when it is
  ; made: the user's documents, where a bare output name then lands.
  SetOutPath "$DOCUMENTS"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\splitmerge.exe"
  SetOutPath "$INSTDIR"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\splitmerge.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; What the uninstaller removes of the sample's split and assembly: only files
; that hold byte for byte what the program makes of the sample it shipped, so
; a user's own file under one of those names stays. The expected files are
; made from a copy of the sample the uninstaller carries.
Var Same
Var FileA
Var FileB

; $Same is 1 when $FileA and $FileB both exist and hold the same bytes.
Function un.Compare
  StrCpy $Same 0
  ClearErrors
  FileOpen $0 $FileA r
  IfErrors done
  FileOpen $1 $FileB r
  IfErrors closeA
  loop:
    ClearErrors
    FileReadByte $0 $2
    StrCpy $4 0
    IfErrors 0 +2
      StrCpy $4 1
    ClearErrors
    FileReadByte $1 $3
    StrCpy $5 0
    IfErrors 0 +2
      StrCpy $5 1
    StrCmp "$4$5" "11" same
    StrCmp "$4$5" "00" 0 close
    IntCmp $2 $3 loop close close
  same:
    StrCpy $Same 1
  close:
    FileClose $1
  closeA:
    FileClose $0
  done:
FunctionEnd

!macro DeleteIfSame FILE EXPECTED
  StrCpy $FileA "${FILE}"
  StrCpy $FileB "${EXPECTED}"
  Call un.Compare
  ${If} $Same == 1
    Delete "${FILE}"
  ${EndIf}
!macroend

; Writes the low four bytes of $9 to the file open as $8, low byte first.
Function un.WriteInt32
  IntOp $7 $9 & 0xFF
  FileWriteByte $8 $7
  IntOp $7 $9 >> 8
  IntOp $7 $7 & 0xFF
  FileWriteByte $8 $7
  IntOp $7 $9 >> 16
  IntOp $7 $7 & 0xFF
  FileWriteByte $8 $7
  IntOp $7 $9 >> 24
  IntOp $7 $7 & 0xFF
  FileWriteByte $8 $7
FunctionEnd

; Copies $9 bytes from the file open as $6 to the file open as $8.
Function un.CopyBytes
  ${DoWhile} $9 > 0
    FileReadByte $6 $7
    FileWriteByte $8 $7
    IntOp $9 $9 - 1
  ${Loop}
FunctionEnd

; Removes the pieces of a split of the sample with the piece size that piece
; 000 records, and the template it wrote, while they are what that split
; makes; $R0 is the sample's length.
Function un.RemoveSampleSet
  StrCpy $R1 512
  ClearErrors
  FileOpen $6 "$INSTDIR\sample.gif.000" r
  ${IfNot} ${Errors}
    FileSeek $6 2
    FileReadByte $6 $2
    FileReadByte $6 $3
    FileReadByte $6 $4
    FileReadByte $6 $5
    FileClose $6
    IntOp $3 $3 << 8
    IntOp $4 $4 << 16
    IntOp $5 $5 << 24
    IntOp $R1 $2 | $3
    IntOp $R1 $R1 | $4
    IntOp $R1 $R1 | $5
  ${EndIf}
  IntOp $R3 $R0 - 2
  ${If} $R1 < 1
  ${OrIf} $R1 > $R3
    Return
  ${EndIf}
  IntOp $R2 $R0 + $R1
  IntOp $R2 $R2 - 1
  IntOp $R2 $R2 / $R1

  FileOpen $6 "$PLUGINSDIR\sample.gif" r
  StrCpy $R4 0
  ${DoWhile} $R4 < $R2
    IntOp $R5 $R4 * $R1
    IntOp $R5 $R0 - $R5
    ${If} $R5 > $R1
      StrCpy $R5 $R1
    ${EndIf}
    FileOpen $8 "$PLUGINSDIR\piece" w
    FileWriteByte $8 1
    FileWriteByte $8 0
    StrCpy $9 $R5
    Call un.WriteInt32
    StrCpy $9 1
    Call un.WriteInt32
    StrCpy $9 $R5
    Call un.CopyBytes
    StrCpy $9 $R5
    Call un.WriteInt32
    FileClose $8
    IntFmt $R6 "%03d" $R4
    !insertmacro DeleteIfSame "$INSTDIR\sample.gif.$R6" "$PLUGINSDIR\piece"
    IntOp $R4 $R4 + 1
  ${Loop}
  FileClose $6

  ; The template stores the path the window offers, in the code page.
  FileOpen $8 "$PLUGINSDIR\path" w
  FileWrite $8 "$INSTDIR\sample.gif"
  FileClose $8
  FileOpen $6 "$PLUGINSDIR\path" r
  FileSeek $6 0 END $R3
  FileSeek $6 0 SET
  FileOpen $8 "$PLUGINSDIR\template" w
  StrCpy $9 $R0
  Call un.WriteInt32
  IntOp $7 $R3 & 0xFF
  FileWriteByte $8 $7
  IntOp $7 $R3 >> 8
  FileWriteByte $8 $7
  StrCpy $9 $R3
  Call un.CopyBytes
  FileClose $6
  IntOp $7 $R2 & 0xFF
  FileWriteByte $8 $7
  IntOp $7 $R2 >> 8
  FileWriteByte $8 $7
  StrCpy $9 0
  Call un.WriteInt32
  FileClose $8
  !insertmacro DeleteIfSame "$INSTDIR\sample.gif.tpl" "$PLUGINSDIR\template"
FunctionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\splitmerge.exe"
  Delete "$INSTDIR\uninstall.exe"
  InitPluginsDir
  File "/oname=$PLUGINSDIR\sample.gif" "${SAMPLE}"
  FileOpen $6 "$PLUGINSDIR\sample.gif" r
  FileSeek $6 0 END $R0
  FileClose $6
  Call un.RemoveSampleSet
  !insertmacro DeleteIfSame "$INSTDIR\sample_a.gif" "$PLUGINSDIR\sample.gif"
  !insertmacro DeleteIfSame "$INSTDIR\sample.gif" "$PLUGINSDIR\sample.gif"
  ; Anything else in the folder is the user's, and keeps it.
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
