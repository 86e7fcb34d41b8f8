; The Windows installer (scripts/package makes it): vendrel.exe with its DLLs, the
; Qt plugins and the ICU data, into a folder the user can write, since the program
; keeps its data beside vendrel.exe; a start-menu entry. The uninstaller removes the
; files it installed and nothing else: data files and backup folders stay.
; makensis -INPUTCHARSET UTF8 -DVERSION=.. -DSTAGE=.. -DFILES=.. -DOUTFILE=.. vendrel.nsi
; A 64-bit installer for the 64-bit program (and for Wine without its 32-bit half).
Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

Name "Vendrel ${VERSION}"
Caption "Vendrel ${VERSION} 安装"
OutFile "${OUTFILE}"
InstallDir "C:\Vendrel"
BrandingText "Vendrel ${VERSION}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vendrel"

LoadLanguageFile "${NSISDIR}\Contrib\Language files\SimpChinese.nlf"

DirText "程序把全部资料保存在它自己的文件夹中，请选择一个可以写入的文件夹（不要选 Program Files）。" \
        "安装文件夹"
Page directory "" "" checkFolder
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; Program Files is written only by administrators, and a folder the user cannot
; write would leave the program without its data.
Function checkFolder
  StrLen $1 "$PROGRAMFILES"
  StrCpy $0 "$INSTDIR" $1
  StrCmp $0 "$PROGRAMFILES" programFiles
  StrLen $1 "$PROGRAMFILES64"
  StrCpy $0 "$INSTDIR" $1
  StrCmp $0 "$PROGRAMFILES64" programFiles
  ClearErrors
  CreateDirectory "$INSTDIR"
  FileOpen $0 "$INSTDIR\vendrel-write-test.tmp" w
  IfErrors notWritable
  FileClose $0
  Delete "$INSTDIR\vendrel-write-test.tmp"
  Return
programFiles:
  MessageBox MB_ICONEXCLAMATION "程序不能把资料保存在 Program Files 中，请选择另一个文件夹，例如 C:\Vendrel。" /SD IDOK
  Abort
notWritable:
  MessageBox MB_ICONEXCLAMATION "这个文件夹不能写入，请选择另一个文件夹。" /SD IDOK
  Abort
FunctionEnd

; A silent install (/S /D=folder) checks its folder too, and ends on a bad one.
Function .onInit
  IfSilent 0 +2
  Call checkFolder
FunctionEnd

Section "Vendrel"
  SetShellVarContext current
  !include "${FILES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  SetOutPath "$INSTDIR"
  CreateDirectory "$SMPROGRAMS\Vendrel"
  CreateShortCut "$SMPROGRAMS\Vendrel\有线电视收费管理.lnk" "$INSTDIR\vendrel.exe"
  CreateShortCut "$SMPROGRAMS\Vendrel\卸载.lnk" "$INSTDIR\uninstall.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Vendrel 有线电视收费管理"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  !include "${FILES}.uninstall"
  Delete "$INSTDIR\uninstall.exe"
  ; Removed only when empty: the data files keep the folder.
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Vendrel\有线电视收费管理.lnk"
  Delete "$SMPROGRAMS\Vendrel\卸载.lnk"
  RMDir "$SMPROGRAMS\Vendrel"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
