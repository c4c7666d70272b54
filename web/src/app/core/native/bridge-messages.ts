/** The connection status of the bridge. */
export type ConnectionStatus = 'disconnected' | 'connecting' | 'connected';

/** The outcome of one `sendRpc` request: `result` on success, `error` on failure. */
export interface RpcResponse {
  id: string;
  result?: unknown;
  error?: string;
}

/** An agent task that ended. */
export interface TaskFinished {
  task_id: string;
  state: 'COMPLETED' | 'FAILED';
  final_content?: string;
  error?: string;
}

/** An agent task that waits for the user. */
export interface TaskBlocked {
  task_id: string;
  explanation: string;
  user_guidance: string;
}

/** The payload of each message type that the bridge publishes. */
export interface BridgeMessagePayloads {
  rpc_response: RpcResponse;
  task_finished: TaskFinished;
  task_blocked: TaskBlocked;
}

export type BridgeMessageType = keyof BridgeMessagePayloads;

/** One message of the bridge's stream. */
export type BridgeMessage = {
  [K in BridgeMessageType]: { type: K; payload: BridgeMessagePayloads[K] };
}[BridgeMessageType];
