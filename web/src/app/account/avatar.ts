/** The account photo: a chosen image drawn onto a 128 x 128 JPEG. */

export const PROFILE_IMAGE_KEY = 'wexo_profile_image';
const SIDE = 128;
const QUALITY = 0.85;

function readAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error('unreadable file'));
    reader.readAsDataURL(file);
  });
}

function loadImage(src: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error('unreadable image'));
    image.src = src;
  });
}

/** The file as a 128 x 128 JPEG data URL (stretched to the square); rejects for an unreadable image. */
export async function squareJpeg(file: Blob): Promise<string> {
  const image = await loadImage(await readAsDataUrl(file));
  const canvas = document.createElement('canvas');
  canvas.width = SIDE;
  canvas.height = SIDE;
  const context = canvas.getContext('2d');
  if (!context) throw new Error('no canvas');
  context.drawImage(image, 0, 0, SIDE, SIDE);
  return canvas.toDataURL('image/jpeg', QUALITY);
}

/** The upper-cased first letter of the name, else of the e-mail. */
export function initialOf(name: string, email: string): string {
  return (name.trim() || email.trim()).charAt(0).toUpperCase();
}
