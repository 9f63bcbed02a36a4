// Stopped while it works, it prints "cleaning up" at once and "saved" a
// second later.
procedure SaveWork;
begin
  Sleep(1000);  // the stop has unwound the script: Sleep waits
  WriteLn('saved');
end;

begin
  AddOnTerminate(@SaveWork);
  try
    WriteLn('working');
    while True do
      Sleep(100);
  finally
    Sleep(60000);  // the stop is unwinding the script: Sleep returns at once
    WriteLn('cleaning up');
  end;
end.
