/**
 * The web view's speech recognition, where it has one: one utterance in
 * en-US with interim results. The chat shows the voice button only when
 * `speechRecognitionAvailable()` is true.
 */

interface RecognitionResult {
  isFinal: boolean;
  0: { transcript: string };
}

interface RecognitionEvent {
  resultIndex: number;
  results: ArrayLike<RecognitionResult>;
}

interface Recognition {
  lang: string;
  interimResults: boolean;
  maxAlternatives: number;
  continuous: boolean;
  onresult: ((event: RecognitionEvent) => void) | null;
  onerror: ((event: { error: string }) => void) | null;
  onend: (() => void) | null;
  start(): void;
  stop(): void;
  abort(): void;
}

type RecognitionConstructor = new () => Recognition;

function recognitionConstructor(): RecognitionConstructor | undefined {
  const scope = window as unknown as { SpeechRecognition?: RecognitionConstructor; webkitSpeechRecognition?: RecognitionConstructor };
  return scope.SpeechRecognition ?? scope.webkitSpeechRecognition;
}

export function speechRecognitionAvailable(): boolean {
  return recognitionConstructor() !== undefined;
}

export interface SpeechCallbacks {
  /** The final text, or the interim text while there is no final one. */
  onText(text: string): void;
  onEnd(): void;
  /** The recognition's error code ("no-speech", "aborted", "not-allowed", ...). */
  onError(code: string): void;
}

export interface SpeechInput {
  stop(): void;
  abort(): void;
}

/** Starts listening for one utterance; undefined where the web view has no recognition. */
export function startSpeech(callbacks: SpeechCallbacks): SpeechInput | undefined {
  const Constructor = recognitionConstructor();
  if (!Constructor) {
    callbacks.onError('not-supported');
    return undefined;
  }
  const recognition = new Constructor();
  recognition.lang = 'en-US';
  recognition.interimResults = true;
  recognition.maxAlternatives = 1;
  recognition.continuous = false;
  let finalText = '';
  recognition.onresult = (event) => {
    let interim = '';
    for (let i = event.resultIndex; i < event.results.length; i++) {
      const result = event.results[i];
      if (result.isFinal) finalText += result[0].transcript;
      else interim += result[0].transcript;
    }
    callbacks.onText(finalText || interim);
  };
  recognition.onerror = (event) => callbacks.onError(event.error);
  recognition.onend = () => callbacks.onEnd();
  recognition.start();
  return { stop: () => recognition.stop(), abort: () => recognition.abort() };
}
