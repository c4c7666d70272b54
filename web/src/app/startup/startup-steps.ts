/** Where one start-up step stands. */
export type StepStatus = 'pending' | 'active' | 'done' | 'error';

/** One line of the start-up overlay's step list. */
export interface StartupStep {
  readonly label: string;
  readonly status: StepStatus;
  readonly detail?: string;
}

/** The steps by their place in the list. */
export const Step = { Backend: 0, AgentEngine: 1, Agent: 2, Connections: 3, Account: 4 } as const;
export type Step = (typeof Step)[keyof typeof Step];

const LABELS = ['Starting backend', 'Installing agent engine', 'Connecting to agent', 'Checking connections', 'Checking account'];

function stepsWith(statuses: readonly StepStatus[]): StartupStep[] {
  return LABELS.map((label, i) => ({ label, status: statuses[i] }));
}

/** The list when the page starts: the backend starting, everything else to come. */
export function initialSteps(): StartupStep[] {
  return stepsWith(['active', 'pending', 'pending', 'pending', 'pending']);
}

/** The list after "Retry": the first two done, the connection being tried again. */
export function retrySteps(): StartupStep[] {
  return stepsWith(['done', 'done', 'active', 'pending', 'pending']);
}

/** `steps` with the step at `index` changed; the other entries are kept as they are. */
export function updateStep(
  steps: readonly StartupStep[],
  index: Step,
  change: Partial<Pick<StartupStep, 'status' | 'detail'>>,
): StartupStep[] {
  return steps.map((step, i) => (i === index ? { ...step, ...change } : step));
}

/**
 * The connections step's detail from a `connections_status` result: the names
 * whose value is true, each with its first letter upper-cased, joined by
 * ", " and followed by " ready"; undefined when none is true or the result
 * holds no `connections` object.
 */
export function connectionsDetail(result: unknown): string | undefined {
  const connections = connectionsOf(result);
  if (!connections) return undefined;
  const ready = Object.entries(connections)
    .filter(([, up]) => up === true)
    .map(([name]) => name.charAt(0).toUpperCase() + name.slice(1));
  return ready.length > 0 ? `${ready.join(', ')} ready` : undefined;
}

/** The `connections` object of a result, or undefined when it has none. */
export function connectionsOf(result: unknown): Record<string, unknown> | undefined {
  if (typeof result !== 'object' || result === null) return undefined;
  const connections = (result as { connections?: unknown }).connections;
  if (typeof connections !== 'object' || connections === null) return undefined;
  return connections as Record<string, unknown>;
}
