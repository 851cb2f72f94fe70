@echo off
rem zelto's nightly run, for the Task Scheduler (README.txt, section 3).
rem BBS is the BBS folder, the folder of zelto.cfg: a drive's folder
rem (D:\My BBS) or a share (\\server\bbs).
set "BBS=C:\bbs"

rem zelto.exe is the one beside this file. pushd goes into a share too.
if not exist "%BBS%\" exit /b 3
pushd "%BBS%"
"%~dp0zelto.exe" >> zelto.log 2>&1
set status=%errorlevel%

rem The bulletin's web page after a complete run: take the "rem " off the
rem next line and give the page's path.
rem if %status% equ 0 "%~dp0zelto-html.exe" bulletins\top15.ans C:\inetpub\wwwroot\top15.html >> zelto.log 2>&1 || set status=1

popd
exit /b %status%
