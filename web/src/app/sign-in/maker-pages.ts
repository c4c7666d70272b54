/** The maker's web host, beside the app's other maker addresses (auth., api., download.wexo.app). */
export const MAKER_SITE = 'https://wexo.app';

export const TERMS_URL = `${MAKER_SITE}/terms`;
export const PRIVACY_URL = `${MAKER_SITE}/privacy`;
