// What the test harness does with the programs it starts.

/** The promise of a child's exit: { code, signal }. */
export function exitOf(child) {
  return new Promise((resolveExit) => child.once('exit', (code, signal) => resolveExit({ code, signal })));
}

/** Ends a running child with SIGTERM, or SIGKILL after `graceMs`; resolves once it has gone. */
export async function endProcess(child, exited, graceMs = 5_000) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  child.kill('SIGTERM');
  const timer = setTimeout(() => child.kill('SIGKILL'), graceMs);
  await exited;
  clearTimeout(timer);
}
